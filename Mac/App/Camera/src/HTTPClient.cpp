#include <parvolo/camera/HTTPClient.h>

#include "NetworkThread.h"

#include <parvolo/model/AppLog.h>

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>

#include <memory>

namespace {

// Keeps nothing: the session is ephemeral.
class NoCookies : public QNetworkCookieJar
{
public:
	using QNetworkCookieJar::QNetworkCookieJar;
	QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
	bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

HttpStatus statusFromCode(int code)
{
	switch (code) {
	case 200: return HttpStatus::OK;
	case 401: return HttpStatus::Unauthorized;
	case 403: return HttpStatus::Forbidden;
	case 404: return HttpStatus::NotFound;
	default: return HttpStatus::ERROR;
	}
}

// Errors that stand for an HTTP answer rather than a failed transport.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
	return (error >= QNetworkReply::ContentAccessDenied &&
		error <= QNetworkReply::UnknownContentError) ||
	       (error >= QNetworkReply::InternalServerError &&
		error <= QNetworkReply::UnknownServerError);
}

struct RequestState {
	QPromise<HttpResult> promise;
	int challenges = 0;
	bool cancelledChallenge = false;
	bool timedOut = false;
};

void startRequest(QObject *context, const QUrl &url, const QString &user, const QString &pass,
		  std::shared_ptr<RequestState> state)
{
	auto *session = new QNetworkAccessManager(context);
	session->setProxy(QNetworkProxy::NoProxy);
	session->setCookieJar(new NoCookies(session));
	// Redirects never leave the camera: a challenge from elsewhere must not
	// get the camera's credentials.
	session->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);

	QNetworkRequest request(url);
	request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
			     QNetworkRequest::AlwaysNetwork);
	request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
	request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
	request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
	request.setRawHeader("Referer", HTTPClient::RefererFor(url).toUtf8());

	QNetworkReply *reply = session->get(request);

	// The time-out counts from the last sign of life, like an idle limit.
	auto *idle = new QTimer(session);
	idle->setSingleShot(true);
	idle->setInterval(HTTPClient::kTimeoutMs);
	QObject::connect(idle, &QTimer::timeout, session, [state, reply] {
		state->timedOut = true;
		reply->abort();
	});
	auto alive = [idle] { idle->start(); };
	QObject::connect(reply, &QNetworkReply::downloadProgress, idle, alive);
	QObject::connect(reply, &QNetworkReply::metaDataChanged, idle, alive);
	idle->start();

	QObject::connect(session, &QNetworkAccessManager::authenticationRequired, session,
			 [state, user, pass, idle](QNetworkReply *, QAuthenticator *authenticator) {
		idle->start();
		if (state->challenges++ < 1) {
			authenticator->setUser(user);
			authenticator->setPassword(pass);
		} else {
			// Leaving the authenticator empty cancels the challenge.
			state->cancelledChallenge = true;
		}
	});

	QObject::connect(reply, &QNetworkReply::finished, session, [state, reply, session, idle, url] {
		idle->stop();
		HttpResult result;
		const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
		const QNetworkReply::NetworkError error = reply->error();
		const QString address = url.toString(QUrl::RemoveUserInfo);

		// A camera that rejects the one credential answer (or was given
		// empty credentials) ends the request like a cancelled challenge.
		const bool refused = state->cancelledChallenge ||
				     (state->challenges > 0 &&
				      error == QNetworkReply::AuthenticationRequiredError);
		if (state->timedOut || refused ||
		    (error != QNetworkReply::NoError && !(code.isValid() && isHttpStatusError(error)))) {
			result.error = state->timedOut ? QStringLiteral("The request timed out.")
				       : refused       ? QStringLiteral("cancelled")
						       : reply->errorString();
			LogDanger(QStringLiteral("cgi: ") + address + QStringLiteral(", err: ") + *result.error,
				  "HttpClient", 81, "runHTTPMethod(url:method:)");
		} else if (code.isValid()) {
			result.statusCode = code.toInt();
			result.status = statusFromCode(result.statusCode);
			result.body = reply->readAll();
			LogInfo(QStringLiteral("cgi: ") + address + QStringLiteral(", status: ") +
					QString::number(result.statusCode),
				"HttpClient", 89, "runHTTPMethod(url:method:)");
		}
		state->promise.addResult(result);
		state->promise.finish();
		session->deleteLater();
	});
}

} // namespace

HTTPClient::HTTPClient(const QString &user, const QString &pass)
	: _user(user), _pass(pass)
{
}

QString HTTPClient::RefererFor(const QUrl &url)
{
	if (url.host().isEmpty() || url.port() < 0)
		return QString();
	return QStringLiteral("http://") + url.host() + u':' + QString::number(url.port()) + u'/';
}

QFuture<HttpResult> HTTPClient::runHTTPMethod(const std::optional<QUrl> &url, HttpMethod) const
{
	auto state = std::make_shared<RequestState>();
	state->promise.start();
	QFuture<HttpResult> future = state->promise.future();
	if (!url) {
		state->promise.addResult(HttpResult{});
		state->promise.finish();
		return future;
	}
	parvolo::detail::runOnNetworkThread(
		[url = *url, user = _user, pass = _pass, state](QObject *context) {
			startRequest(context, url, user, pass, state);
		});
	return future;
}

QList<QPair<QString, QString>> MakeQueryItems(const QMap<QString, QString> &items)
{
	QList<QPair<QString, QString>> out;
	for (auto it = items.cbegin(); it != items.cend(); ++it)
		out.append({it.key(), it.value()});
	return out;
}

QString PercentEncode(const QString &text)
{
	QString out;
	const char32_t *hex = U"0123456789ABCDEF";
	for (qsizetype i = 0; i < text.size(); ++i) {
		char32_t codePoint = text[i].unicode();
		qsizetype units = 1;
		if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
			codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
			units = 2;
		} else if (text[i].isSurrogate()) {
			return text; // not encodable as UTF-8
		}
		const QChar::Category category = QChar::category(codePoint);
		const bool allowed =
			(category >= QChar::Mark_NonSpacing && category <= QChar::Number_Other) ||
			(category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other) ||
			codePoint == U'-' || codePoint == U'.' || codePoint == U'_' || codePoint == U'~';
		if (allowed) {
			out += text.mid(i, units);
		} else {
			const QByteArray bytes = text.mid(i, units).toUtf8();
			for (unsigned char byte : bytes) {
				out += u'%';
				out += QChar(char16_t(hex[byte >> 4]));
				out += QChar(char16_t(hex[byte & 15]));
			}
		}
		i += units - 1;
	}
	return out;
}
