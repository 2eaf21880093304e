#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

enum class HttpStatus : int {
	OK = 200,
	Unauthorized = 401,
	Forbidden = 403,
	NotFound = 404,
	ERROR = -1,
};

enum class HttpMethod { GET };

// Outcome of one request: a transport error (refused, unreachable, time-out,
// cancelled challenge, ...) or the HTTP status with the body as received.
struct HttpResult {
	std::optional<QString> error;
	HttpStatus status = HttpStatus::ERROR;
	std::optional<QByteArray> body;
	int statusCode = 0; // the status line's code when there was an answer
};

// Sends the camera inquiries. Each request gets a session of its own: no
// cookies, cache, stored credentials or proxy; the camera's first
// authentication challenge (Basic or Digest) is answered with the user and
// password, both as UTF-8, a second one ends the request as a transport
// error. So do credentials that cannot be sent safely (a control
// character; a colon in a user name for Basic): they never go out. A
// request that sees no traffic for 2 seconds fails with a time-out.
//
// Requests run on the network thread, never on the caller's; several may
// be under way at once. The client itself never changes after creation.
// Requests need the application object: one still open when it goes, or
// one sent without it, ends with an error.
class HTTPClient
{
public:
	HTTPClient(const QString &user, const QString &pass);

	// An absent address gives (no error, ERROR, no body) at once without
	// sending anything. The future finishes on the network thread; use
	// QFuture::then with a context object to resume elsewhere.
	QFuture<HttpResult> runHTTPMethod(const std::optional<QUrl> &url,
					  HttpMethod method = HttpMethod::GET) const;

	// The Referer value sent with a request for url: "http://host:port/",
	// or the empty text when url has no host or no explicit port.
	static QString RefererFor(const QUrl &url);

	static constexpr int kTimeoutMs = 2000;

private:
	const QString _user;
	const QString _pass;
};

// One query item per entry, in the map's order.
QList<QPair<QString, QString>> MakeQueryItems(const QMap<QString, QString> &items);

// Percent-encodes everything but letters, marks and digits of any script
// and "-", ".", "_", "~" (UTF-8 bytes, upper-case hex). A text that cannot
// be encoded (a lone surrogate) is returned unchanged.
QString PercentEncode(const QString &text);
