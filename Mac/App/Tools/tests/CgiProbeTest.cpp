// The probe against a stand-in camera: what it prints and what it never prints.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace {

struct ProbeRun {
	int exitCode = -1;
	QString out;
};

ProbeRun probe(const QStringList &arguments, const QByteArray &input = {})
{
	QProcess process;
	process.start(qEnvironmentVariable("CGI_PROBE"), arguments);
	process.write(input);
	process.closeWriteChannel();
	process.waitForFinished(30000);
	return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

// A stand-in camera for the life of the test.
class Camera
{
public:
	explicit Camera(const QStringList &arguments)
	{
		process_.start(qEnvironmentVariable("KEL_TEST_WEBCAM_DIR") + "kel-camera", arguments);
		process_.waitForStarted(30000);
		while (!process_.canReadLine() && process_.waitForReadyRead(30000)) {
		}
		port = QString::fromUtf8(process_.readLine().trimmed());
	}
	~Camera()
	{
		process_.terminate();
		process_.waitForFinished(5000);
	}
	QString port;

private:
	QProcess process_;
};

} // namespace

TEST(CgiProbe, RegistrationAndStatus)
{
	Camera camera({"--profile", "quadel"});
	ASSERT_FALSE(camera.port.isEmpty());

	ProbeRun registration = probe({"--address", "127.0.0.1", "--port", camera.port, "--user", "operator",
				  "--password-stdin"},
				 "Quadel pw\n");
	EXPECT_EQ(registration.exitCode, 0) << registration.out.toStdString();
	EXPECT_TRUE(registration.out.contains("code: 0 Connected\nshort: Connected\nlong: Connected.\n"))
		<< registration.out.toStdString();
	EXPECT_TRUE(registration.out.contains("ModelName: \"QTR-MV40\"")) << registration.out.toStdString();
	EXPECT_TRUE(registration.out.contains("CodecNo: 2"));
	EXPECT_TRUE(registration.out.contains("Pasword: \"********\""));
	// Neither the password nor its encoded form in the RTSP address.
	EXPECT_FALSE(registration.out.contains("Quadel pw"));
	EXPECT_FALSE(registration.out.contains("Quadel%20pw"));

	ProbeRun status = probe({"--status", "--address", "127.0.0.1", "--port", camera.port, "--user", "operator",
			    "--password", "wrong", "--codec", "2"});
	EXPECT_EQ(status.exitCode, 1);
	EXPECT_TRUE(status.out.contains("code: 1 ConnectionFailed\nshort: Connection failed\n"
					"long: Connection failed.\\nCheck camera's condition.\n"))
		<< status.out.toStdString();

	EXPECT_EQ(probe({"--port", "80"}).exitCode, 64);
}

// A password read from standard input goes to the camera exactly as given
// or not at all: bytes that are not UTF-8 are refused before any request.
TEST(CgiProbe, RefusesAPasswordThatIsNotUtf8)
{
	const QString folder = qEnvironmentVariable("KEL_TEST_TMP_ROOT");
	ASSERT_TRUE(QDir().mkpath(folder));
	const QString log = folder + "cgi-probe-utf8.log";
	QFile::remove(log);
	Camera camera({"--profile", "quadel", "--log", log});
	ASSERT_FALSE(camera.port.isEmpty());

	const QByteArray refused[] = {
		"pw\xff\n",		  // never a UTF-8 byte
		"pw\xc3\n",		  // a sequence cut short
		"\xc3(pw\n",		  // a lead byte without its continuation
		"pw\xc0\xaf\n",	  // an overlong form
		"pw\xed\xa0\x80\n", // a surrogate
	};
	for (const QByteArray &input : refused) {
		SCOPED_TRACE(input.toHex().toStdString());
		QProcess process;
		process.start(qEnvironmentVariable("CGI_PROBE"),
			      {"--address", "127.0.0.1", "--port", camera.port, "--user", "operator", "--password-stdin"});
		process.write(input);
		process.closeWriteChannel();
		ASSERT_TRUE(process.waitForFinished(60000));
		EXPECT_EQ(process.exitCode(), 64);
		EXPECT_TRUE(process.readAllStandardError().contains("not UTF-8"));
		EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
	}
	// Not one request reached the camera; a good password then does.
	EXPECT_FALSE(QFile(log).exists() && QFile(log).size() > 0);
	ProbeRun accepted = probe({"--address", "127.0.0.1", "--port", camera.port, "--user", "operator",
				  "--password-stdin"},
				 "Quadel pw\n");
	EXPECT_EQ(accepted.exitCode, 0) << accepted.out.toStdString();
	QFile written(log);
	ASSERT_TRUE(written.open(QIODevice::ReadOnly));
	EXPECT_TRUE(written.readAll().contains("\"arrive\""));
}

TEST(CgiProbe, EarlyFailuresExitPromptlyWithTheirCode)
{
	struct Case {
		QStringList arguments;
		int exitCode;
	} cases[] = {
		{{"--address", "127.0.0.1", "--port", "8x0"}, 1},
		{{"--address", "bad host"}, 1},
		{{"--status", "--address", "bad host"}, 1},
		{{"--address", "127.0.0.1", "--port", "70000"}, 1},
		{{"--port", "80"}, 64},
		{{"--address"}, 64},
		{{"--address", "127.0.0.1", "--codec", "x"}, 64},
		{{"--address", "127.0.0.1", "--bogus", "1"}, 64},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.arguments.join(' ').toStdString());
		QProcess process;
		process.start(qEnvironmentVariable("CGI_PROBE"), c.arguments);
		process.closeWriteChannel();
		if (!process.waitForFinished(60000)) {
			ADD_FAILURE() << "cgi-probe did not exit";
			process.kill();
			process.waitForFinished(5000);
			continue;
		}
		EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
		EXPECT_EQ(process.exitCode(), c.exitCode) << process.readAllStandardOutput().toStdString();
	}
}
