// The HTTP client's rules, against the stand-in camera over real sockets.
#include "RecordingListener.h"
#include "StandinCamera.h"
#include "TestSupport.h"

#include <parvolo/camera/HTTPClient.h>
#include <parvolo/camera/QueryCommands.h>

#include <tobrix_logger/TobrixLogger.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

namespace {

std::optional<QUrl> systemUrl(const StandinCamera &camera)
{
	return InquiryUrl("http://127.0.0.1:" + camera.portText() + "/", QueryCommands::system);
}

QString readFile(const QString &path)
{
	QFile file(path);
	file.open(QIODevice::ReadOnly);
	return QString::fromUtf8(file.readAll());
}

// The event log of this test program, switched on for the whole run.
class HttpClientTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		logPath = makeTestFolder("httplog") + "/KELApp.log";
		TobrixLogger_Init(0, logPath.toUtf8().constData());
	}
	static void TearDownTestSuite() { TobrixLogger_Init(2, nullptr); }

	static QString logPath;
};

QString HttpClientTest::logPath;

} // namespace

TEST_F(HttpClientTest, AnswersWithBodyAndReferer)
{
	StandinCamera camera("unknown");
	ASSERT_TRUE(camera.running());
	HTTPClient client("", "");

	HttpResult result = await(client.runHTTPMethod(systemUrl(camera)));
	EXPECT_FALSE(result.error);
	EXPECT_EQ(result.status, HttpStatus::OK);
	ASSERT_TRUE(result.body);
	EXPECT_TRUE(result.body->contains("ModelName=\"ZX-100\"\r\n"));

	// A port written with leading zeros is sent without them.
	auto padded = InquiryUrl("http://127.0.0.1:00" + camera.portText() + "/", QueryCommands::system);
	ASSERT_TRUE(padded);
	EXPECT_EQ(await(client.runHTTPMethod(padded)).status, HttpStatus::OK);

	auto arrivals = camera.events("arrive");
	ASSERT_EQ(arrivals.size(), 2u);
	const std::string referer = "http://127.0.0.1:" + camera.portText().toStdString() + "/";
	EXPECT_EQ(arrivals[0]["referer"], referer);
	EXPECT_EQ(arrivals[1]["referer"], referer);
	EXPECT_EQ(arrivals[0]["query"], "inqjs=system");
	EXPECT_EQ(arrivals[0]["authorization"], "");

	EXPECT_EQ(HTTPClient::RefererFor(QUrl("http://10.0.0.5:80/command/inquiry.cgi")), "http://10.0.0.5:80/");
	EXPECT_EQ(HTTPClient::RefererFor(QUrl("http://10.0.0.5/command/inquiry.cgi")), "");
	EXPECT_EQ(HTTPClient::RefererFor(QUrl("file:///tmp/x")), "");
}

TEST_F(HttpClientTest, OneCredentialAnswerThenATransportError)
{
	for (const char *scheme : {"basic", "digest"}) {
		SCOPED_TRACE(scheme);
		StandinCamera camera("unknown", {"--auth", scheme, "--user", "admin", "--password", "right pw"});
		ASSERT_TRUE(camera.running());
		const std::string answered = scheme == std::string("basic") ? "Basic admin" : "Digest admin";

		HttpResult good = await(HTTPClient("admin", "right pw").runHTTPMethod(systemUrl(camera)));
		EXPECT_FALSE(good.error);
		EXPECT_EQ(good.status, HttpStatus::OK);
		ASSERT_TRUE(good.body);
		EXPECT_TRUE(good.body->contains("ZX-100"));

		HttpResult wrong = await(HTTPClient("admin", "Wrong-Secret-9").runHTTPMethod(systemUrl(camera)));
		EXPECT_TRUE(wrong.error);
		EXPECT_EQ(wrong.status, HttpStatus::ERROR);
		EXPECT_FALSE(wrong.body);

		HttpResult none = await(HTTPClient("", "").runHTTPMethod(systemUrl(camera)));
		EXPECT_TRUE(none.error);
		EXPECT_FALSE(none.body);

		// Each request: one bare try, then exactly one credential answer.
		auto arrivals = camera.events("arrive");
		ASSERT_GE(arrivals.size(), 4u);
		EXPECT_EQ(arrivals[0]["authorization"], "");
		EXPECT_EQ(arrivals[1]["authorization"], answered);
		EXPECT_EQ(arrivals[2]["authorization"], "");
		EXPECT_EQ(arrivals[3]["authorization"], answered);
		EXPECT_EQ(camera.events("answer")[3]["status"], 401);
		// The empty credentials are not answered more than once either.
		EXPECT_LE(arrivals.size(), 6u);
	}
	const QString log = readFile(logPath);
	EXPECT_TRUE(log.contains("[Danger]")) << log.toStdString();
	EXPECT_TRUE(log.contains(", err: ")) << log.toStdString();
	EXPECT_FALSE(log.contains("Wrong-Secret-9"));
	EXPECT_FALSE(log.contains("right pw"));
}

TEST_F(HttpClientTest, StatusMappingKeepsTheBody)
{
	StandinCamera camera("unknown", {"--mode", "system=status:500", "--body", "system=var E=\"oops\"",
					 "--mode", "camera=status:403", "--set", "camera.K=v"});
	ASSERT_TRUE(camera.running());
	HTTPClient client("", "");
	const QString base = "http://127.0.0.1:" + camera.portText() + "/";

	struct Case {
		QueryCommands group;
		HttpStatus status;
		int code;
		QByteArray body;
	} cases[] = {
		{QueryCommands::system, HttpStatus::ERROR, 500, "var E=\"oops\""},
		{QueryCommands::camera, HttpStatus::Forbidden, 403, "var K=\"v\"\r\n"},
		{QueryCommands::network, HttpStatus::NotFound, 404, "Not Found"},
	};
	for (const Case &c : cases) {
		HttpResult result = await(client.runHTTPMethod(InquiryUrl(base, c.group)));
		EXPECT_FALSE(result.error) << RawText(c.group).toStdString();
		EXPECT_EQ(result.status, c.status);
		EXPECT_EQ(result.statusCode, c.code);
		EXPECT_EQ(result.body, c.body);
	}
	// The error page's body is an answer like any other.
	auto body = await(InquireCommand(base, QueryCommands::system, std::make_shared<HTTPClient>("", "")));
	EXPECT_EQ(ParseInquiryResult({}, body).value("E"), "oops");

	const QString log = readFile(logPath);
	EXPECT_TRUE(log.contains("]\t[line:89]\t[file:HttpClient]\t[func:runHTTPMethod(url:method:)]\tcgi: http://127.0.0.1:" +
				 camera.portText() + "/command/inquiry.cgi?inqjs=system, status: 500\n"))
		<< log.toStdString();
}

TEST_F(HttpClientTest, TransportErrors)
{
	HTTPClient client("", "");

	// A silent camera: the 2-second limit ends the request. The product's
	// limit, not the longer one the test environment gives other tests.
	{
		const QByteArray testLimit = qgetenv("KEL_TEST_HTTP_TIMEOUT_MS");
		qunsetenv("KEL_TEST_HTTP_TIMEOUT_MS");
		const auto restore = qScopeGuard([&] {
			if (!testLimit.isNull())
				qputenv("KEL_TEST_HTTP_TIMEOUT_MS", testLimit);
		});
		StandinCamera camera("unknown", {"--mode", "system=silent"});
		ASSERT_TRUE(camera.running());
		QElapsedTimer timer;
		timer.start();
		HttpResult result = await(client.runHTTPMethod(systemUrl(camera)));
		const qint64 elapsed = timer.elapsed();
		EXPECT_TRUE(result.error);
		EXPECT_FALSE(result.body);
		EXPECT_GE(elapsed, 1900);
		EXPECT_LT(elapsed, 30000); // never the 60 seconds of a default request
		EXPECT_EQ(camera.events("arrive").size(), 1u);
	}
	// A camera that drops the connection.
	{
		StandinCamera camera("unknown", {"--mode", "system=close"});
		ASSERT_TRUE(camera.running());
		HttpResult result = await(client.runHTTPMethod(systemUrl(camera)));
		EXPECT_TRUE(result.error);
		EXPECT_FALSE(result.body);
	}
	// Nobody listening.
	int freePort = 0;
	{
		StandinCamera camera("unknown");
		freePort = camera.port();
	}
	HttpResult refused = await(client.runHTTPMethod(
		InquiryUrl("http://127.0.0.1:" + QString::number(freePort) + "/", QueryCommands::system)));
	EXPECT_TRUE(refused.error);
	EXPECT_EQ(refused.status, HttpStatus::ERROR);
}

TEST_F(HttpClientTest, AbsentAddressSendsNothing)
{
	QFile::resize(logPath, 0);
	QFuture<HttpResult> future = HTTPClient("a", "b").runHTTPMethod(std::nullopt);
	EXPECT_TRUE(future.isFinished());
	HttpResult result = future.result();
	EXPECT_FALSE(result.error);
	EXPECT_EQ(result.status, HttpStatus::ERROR);
	EXPECT_FALSE(result.body);
	EXPECT_EQ(readFile(logPath), "");

	// An inquiry whose address text is not an address gives no answer.
	auto body = await(InquireCommand("http://127.0.0.1:port/", QueryCommands::system,
					 std::make_shared<HTTPClient>("", "")));
	EXPECT_FALSE(body);
}

TEST_F(HttpClientTest, CredentialsTravelAsUtf8)
{
	const QString jason = QStringLiteral("J\u00e4s\u00f8n Doe");
	const QString hashedJason =
		QCryptographicHash::hash((jason + ":KEL camera").toUtf8(), QCryptographicHash::Md5).toHex();
	struct Case {
		const char *what;
		QStringList camera; // options of the stand-in
		QString user;
		QString password;
		QString logged; // the user as the camera saw it; empty: refused
	} cases[] = {
		{"Basic, password beyond Latin-1", {"--auth", "basic", "--user", "admin", "--password", "東京-pw"},
		 "admin", "東京-pw", "Basic admin"},
		{"Basic with charset, both beyond ASCII",
		 {"--auth", "basic", "--charset-utf8", "true", "--user", "ユーザー", "--password", "w\u00f6rd"},
		 "ユーザー", "w\u00f6rd", "Basic ユーザー"},
		{"Basic, two passwords are never one credential", {"--auth", "basic", "--user", "admin", "--password", "\?\?-pw"},
		 "admin", "東京-pw", ""},
		{"Digest, password beyond Latin-1", {"--auth", "digest", "--user", "admin", "--password", "東京-pw"},
		 "admin", "東京-pw", "Digest admin"},
		{"Digest, two passwords are never one credential", {"--auth", "digest", "--user", "admin", "--password", "\?\?-pw"},
		 "admin", "東京-pw", ""},
		{"Digest with charset, Latin-1 password", {"--auth", "digest", "--charset-utf8", "true", "--user", "admin", "--password", "w\u00f6rd"},
		 "admin", "w\u00f6rd", "Digest admin"},
		{"Digest with charset, user name as username*",
		 {"--auth", "digest", "--charset-utf8", "true", "--user", jason, "--password", "Secret, or not?"},
		 jason, "Secret, or not?", "Digest* " + jason},
		{"Digest without charset, user name as UTF-8", {"--auth", "digest", "--user", jason, "--password", "pw"},
		 jason, "pw", "Digest " + jason},
		{"Digest with user name hashing",
		 {"--auth", "digest", "--charset-utf8", "true", "--userhash", "true", "--user", jason, "--password", "東京"},
		 jason, "東京", "Digest# " + hashedJason},
		{"Digest MD5-sess", {"--auth", "digest", "--digest-algorithm", "MD5-sess", "--user", "admin", "--password", "東京-pw"},
		 "admin", "東京-pw", "Digest admin"},
		{"Digest, quote and backslash in the user name", {"--auth", "digest", "--user", "a\"d\\min", "--password", "pw"},
		 "a\"d\\min", "pw", "Digest a\"d\\min"},
		// The camera knows the composed form; the client is given the decomposed one.
		{"Digest with charset, user and password in NFC",
		 {"--auth", "digest", "--charset-utf8", "true", "--user", "J\u00f6rg", "--password", "P\u00e4sse"},
		 "Jo\u0308rg", "Pa\u0308sse", "Digest* J\u00f6rg"},
		{"Basic with charset, user and password in NFC",
		 {"--auth", "basic", "--charset-utf8", "true", "--user", "J\u00f6rg", "--password", "P\u00e4sse"},
		 "Jo\u0308rg", "Pa\u0308sse", "Basic J\u00f6rg"},
		{"Digest without charset, user name as typed", {"--auth", "digest", "--user", "Jo\u0308rg", "--password", "pw"},
		 "Jo\u0308rg", "pw", "Digest Jo\u0308rg"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		StandinCamera camera("unknown", c.camera);
		ASSERT_TRUE(camera.running());
		HttpResult result = await(HTTPClient(c.user, c.password).runHTTPMethod(systemUrl(camera)));
		auto arrivals = camera.events("arrive");
		ASSERT_EQ(arrivals.size(), 2u);
		if (c.logged.isEmpty()) {
			EXPECT_TRUE(result.error);
			EXPECT_FALSE(result.body);
			continue;
		}
		EXPECT_FALSE(result.error) << result.error.value_or("").toStdString();
		EXPECT_EQ(result.status, HttpStatus::OK);
		EXPECT_EQ(arrivals[1]["authorization"], c.logged.toStdString());
	}
}

TEST_F(HttpClientTest, RefererWithoutExplicitPortIsSentEmpty)
{
	HTTPClient client("", "");
	for (const char *base : {"http://127.0.0.1/", "http://127.0.0.1:/"}) {
		SCOPED_TRACE(base);
		// Port 80 is free inside the tests' own network namespace.
		RecordingListener listener({}, 80);
		if (!listener.listening())
			GTEST_SKIP() << "cannot listen on 127.0.0.1:80 outside the test sandbox";
		HttpResult result = await(client.runHTTPMethod(InquiryUrl(base, QueryCommands::system)));
		EXPECT_EQ(result.status, HttpStatus::OK);
		const QList<QByteArray> heads = listener.heads();
		ASSERT_EQ(heads.size(), 1);
		const QByteArray &head = heads[0];
		EXPECT_TRUE(head.startsWith("GET /command/inquiry.cgi?inqjs=system HTTP/1.1\r\n")) << head.toStdString();
		EXPECT_TRUE(head.contains("\r\nReferer: \r\n")) << head.toStdString();
	}
}

// Against a server that sends a given challenge: what the client answers,
// and that it sends nothing when it cannot read the challenge or the
// credentials cannot travel.
TEST_F(HttpClientTest, AnswersOnlyWhatItCanReadAndSendSafely)
{
	const QByteArray digest = "Digest realm=\"cam\", nonce=\"n0\", qop=\"auth\"";
	struct Case {
		const char *what;
		QList<QByteArray> challenge; // the WWW-Authenticate lines of the 401
		QString user;
		QByteArray answer; // how the one Authorization header starts; empty: none is sent
		bool refused = false; // the request ends as a transport error
	} cases[] = {
		{"unescaped quote", {"Digest realm=\"Login to \"Basic\" Camera\", nonce=\"abc\", qop=\"auth\""}, "admin", ""},
		{"unquoted value with spaces", {"Digest realm=My Basic Cam, nonce=\"abc\", qop=\"auth\""}, "admin", ""},
		{"token68", {"Negotiate basic"}, "admin", ""},
		{"MD5-sess without qop", {"Digest realm=\"cam\", nonce=\"n0\", algorithm=MD5-sess"}, "admin", ""},
		// Two header lines reach the client joined into one value with ", ".
		{"two lines", {"Basic realm=\"cam\"", digest}, "admin",
		 "Digest username=\"admin\", realm=\"cam\", nonce=\"n0\", uri=\"/command/inquiry.cgi?inqjs=system\""},
		{"two lines, a token68 first", {"Negotiate abc==", "Basic realm=\"cam\""}, "admin",
		 "Basic " + QByteArray("admin:Secret-Pw-7").toBase64() + "\r\n"},
		{"NFC user name", {digest + ", charset=UTF-8"}, "Jo\u0308rg", "Digest username*=UTF-8''J%C3%B6rg, "},
		{"line break in the user name", {digest}, "us\r\nX-Injected: 1", "", true},
		{"colon in a Basic user name", {"Basic realm=\"cam\""}, "ad:min", "", true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		RecordingListener listener(c.challenge);
		ASSERT_TRUE(listener.listening());
		const auto url =
			InquiryUrl("http://127.0.0.1:" + QString::number(listener.port()) + "/", QueryCommands::system);
		const HttpResult result = await(HTTPClient(c.user, "Secret-Pw-7").runHTTPMethod(url));
		const QList<QByteArray> heads = listener.heads();
		for (const QByteArray &head : heads)
			EXPECT_FALSE(head.contains("\nX-Injected")) << head.toStdString();
		if (c.answer.isEmpty()) {
			EXPECT_EQ(heads.size(), 1);
			if (c.refused) {
				EXPECT_EQ(result.error, "cancelled");
				EXPECT_FALSE(result.body);
			} else {
				EXPECT_FALSE(result.error);
				EXPECT_EQ(result.status, HttpStatus::Unauthorized);
			}
			continue;
		}
		ASSERT_EQ(heads.size(), 2);
		EXPECT_TRUE(heads[1].contains("\r\nAuthorization: " + c.answer)) << heads[1].toStdString();
		EXPECT_FALSE(result.error);
		EXPECT_EQ(result.status, HttpStatus::OK);
	}
	const QString log = readFile(logPath);
	EXPECT_TRUE(log.contains(", challenge not answered: ")) << log.toStdString();
	EXPECT_FALSE(log.contains("Secret-Pw-7"));
	EXPECT_FALSE(log.contains("X-Injected"));
	EXPECT_FALSE(log.contains("ad:min"));
}

// A program that ends with inquiries under way, and with the sessions of
// answered ones still being released: each session, and the thread Qt
// started for it, must end while the application object still delivers
// events. An object deleted later is never deleted, so a thread left then
// leaves its objects allocated.
TEST(HttpClientExit, NothingOutlivesTheApplicationObject)
{
	StandinCamera answering("unknown");
	ASSERT_TRUE(answering.running());
	for (int round = 0; round < 3; ++round) {
		SCOPED_TRACE(round);
		StandinCamera silent("unknown", {"--mode", "system=silent"});
		ASSERT_TRUE(silent.running());
		QProcess probe;
		probe.start(QStringLiteral(KEL_HTTP_EXIT_PROBE),
			    {answering.portText(), silent.portText(), silent.logPath(), QStringLiteral("8")});
		ASSERT_TRUE(probe.waitForFinished(180000));
		const QByteArray output = probe.readAllStandardOutput() + probe.readAllStandardError();
		EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << output.toStdString();
		EXPECT_EQ(probe.exitCode(), 0) << output.toStdString();
		EXPECT_FALSE(output.contains("Sanitizer")) << output.toStdString();
	}
}
