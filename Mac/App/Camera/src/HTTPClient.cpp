#include <parvolo/camera/HTTPClient.h>

#include "HttpAuthorization.h"
#include "NetworkThread.h"

#include <parvolo/model/AppLog.h>

#include <kel/platform/Paths.h>

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QRandomGenerator>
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

// The request target as the request line carries it.
QByteArray requestTarget(const QUrl &url)
{
	QUrl copy = url;
	QUrl::FormattingOptions format = QUrl::RemoveScheme | QUrl::RemoveAuthority |
					 QUrl::RemoveFragment | QUrl::FullyEncoded;
	if (copy.path().isEmpty())
		copy.setPath(QStringLiteral("/"));
	else
		format |= QUrl::NormalizePathSegments;
	return copy.toEncoded(format);
}

// The idle limit of a request. Test builds can raise it, so that tests of
// anything but the limit itself hold on a machine too loaded to answer
// within 2 seconds. Qt's own reading of the environment, which is safe
// while a test changes it.
int requestTimeoutMs()
{
	bool set = false;
	const int ms = qEnvironmentVariableIntValue("KEL_TEST_HTTP_TIMEOUT_MS", &set);
	return kel::platform::isTestBuild() && set && ms > 0 ? ms : HTTPClient::kTimeoutMs;
}

// The result of a request that the end of the program cut off.
HttpResult cancelledResult()
{
	HttpResult result;
	result.error = QStringLiteral("cancelled: the program is ending");
	return result;
}

QByteArray freshCnonce()
{
	quint32 words[4];
	QRandomGenerator::system()->fillRange(words);
	return QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex();
}

// One inquiry: the bare request and, after a challenge, the one answer.
// Qt's own authenticator encodes credentials as Latin-1, so it is never
// given them: the challenge is answered here, in UTF-8.
class InquiryRequest : public QObject
{
public:
	InquiryRequest(QObject *context, const QUrl &url, const QString &user, const QString &pass,
		       std::shared_ptr<QPromise<HttpResult>> promise)
		: QObject(context), url_(url), user_(user), pass_(pass), promise_(std::move(promise))
	{
		idle_.setSingleShot(true);
		idle_.setInterval(requestTimeoutMs());
		connect(&idle_, &QTimer::timeout, this, [this] {
			timedOut_ = true;
			if (reply_)
				reply_->abort();
		});
		send(url_, {});
	}

	// A request deleted before its answer (the program is ending) ends
	// its caller's wait with an error.
	~InquiryRequest() override
	{
		if (!promise_->future().isFinished())
			finishWith(cancelledResult());
	}

private:
	void send(const QUrl &url, const QByteArray &authorization)
	{
		// A session of its own for each try, so that nothing of Qt's
		// handling of the challenge touches the answer.
		auto *session = new QNetworkAccessManager(this);
		session->setProxy(QNetworkProxy::NoProxy);
		session->setCookieJar(new NoCookies(session));
		// Redirects never leave the camera: a challenge from elsewhere must
		// not get the camera's credentials.
		session->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);

		QNetworkRequest request(url);
		request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
				     QNetworkRequest::AlwaysNetwork);
		request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
		request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
		request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
		// An empty value still sends the header; a null one would drop it.
		QByteArray referer = HTTPClient::RefererFor(url_).toUtf8();
		if (referer.isNull())
			referer = QByteArray("");
		request.setRawHeader("Referer", referer);
		if (!authorization.isEmpty())
			request.setRawHeader("Authorization", authorization);

		reply_ = session->get(request);
		// The time-out counts from the last sign of life, like an idle limit.
		auto alive = [this] { idle_.start(); };
		connect(reply_, &QNetworkReply::downloadProgress, this, alive);
		connect(reply_, &QNetworkReply::metaDataChanged, this, alive);
		connect(reply_, &QNetworkReply::finished, this, [this, reply = reply_, session] {
			finished(reply);
			session->deleteLater();
		});
		idle_.start();
	}

	// The one credential answer, when the reply is a challenge that can
	// still be answered.
	parvolo::detail::AuthAnswer answerFor(QNetworkReply *reply) const
	{
		if (answered_ || timedOut_ ||
		    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 401)
			return {};
		parvolo::detail::AuthRequest request{user_, pass_, "GET", requestTarget(reply->url()),
						     freshCnonce()};
		return parvolo::detail::AnswerChallenges(
			parvolo::detail::ParseChallenges(reply->rawHeader("WWW-Authenticate")), request);
	}

	void finished(QNetworkReply *reply)
	{
		idle_.stop();
		reply_ = nullptr;
		const QString address = url_.toString(QUrl::RemoveUserInfo);
		const parvolo::detail::AuthAnswer answer = answerFor(reply);
		if (answer.authorization) {
			answered_ = true;
			send(reply->url(), *answer.authorization);
			return;
		}
		if (!answer.refusal.isEmpty())
			LogDanger(QStringLiteral("cgi: ") + address + QStringLiteral(", challenge not answered: ") +
					  answer.refusal,
				  "HttpClient", 81, "runHTTPMethod(url:method:)");

		HttpResult result;
		const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
		const QNetworkReply::NetworkError error = reply->error();

		// A camera that rejects the one credential answer ends the request
		// like a cancelled challenge, and so do credentials that cannot be
		// sent at all.
		const bool refused = (answered_ && code.toInt() == 401) || !answer.refusal.isEmpty();
		if (timedOut_ || refused ||
		    (error != QNetworkReply::NoError && !(code.isValid() && isHttpStatusError(error)))) {
			result.error = timedOut_ ? QStringLiteral("The request timed out.")
				       : refused ? QStringLiteral("cancelled")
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
		finishWith(result);
		deleteLater();
	}

	void finishWith(const HttpResult &result)
	{
		promise_->addResult(result);
		promise_->finish();
	}

	const QUrl url_;
	const QString user_;
	const QString pass_;
	std::shared_ptr<QPromise<HttpResult>> promise_;
	QTimer idle_;
	QNetworkReply *reply_ = nullptr;
	bool answered_ = false;
	bool timedOut_ = false;
};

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
	auto promise = std::make_shared<QPromise<HttpResult>>();
	promise->start();
	QFuture<HttpResult> future = promise->future();
	if (!url) {
		promise->addResult(HttpResult{});
		promise->finish();
		return future;
	}
	const bool queued = parvolo::detail::runOnNetworkThread(
		[url = *url, user = _user, pass = _pass, promise](QObject *context) {
			new InquiryRequest(context, url, user, pass, promise);
		});
	if (!queued) {
		promise->addResult(cancelledResult());
		promise->finish();
	}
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
