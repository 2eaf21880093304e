// Registration and status inquiries through CgiClient, against stand-in
// cameras over HTTP and the stand-in streaming program.
#include "FamilyTestSupport.h"

#include <parvolo/camera/CgiClient.h>

#include <kel/testing/ProcessState.h>
#include <tobrix_logger/TobrixLogger.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <csignal>
#include <cstdlib>

namespace {

QString readFile(const QString &path)
{
	QFile file(path);
	file.open(QIODevice::ReadOnly);
	return QString::fromUtf8(file.readAll());
}

// Points the stand-in streaming program at files of this test and keeps the
// event log of the test in a file.
class CgiClientTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const QString folder = makeTestFolder("cgi");
		argsPath = folder + "/webcam-args.txt";
		logPath = folder + "/KELApp.log";
		setenv("KEL_WEBCAM_ARGS_FILE", argsPath.toUtf8().constData(), 1);
		setWebcamStatus(0);
		TobrixLogger_Init(0, logPath.toUtf8().constData());
	}
	void TearDown() override
	{
		TobrixLogger_Init(2, nullptr);
		unsetenv("KEL_WEBCAM_ARGS_FILE");
		unsetenv("KEL_WEBCAM_RTSP_STATUS");
		unsetenv("KEL_WEBCAM_RTSP_DELAY_MS");
	}

	static void setWebcamStatus(int status)
	{
		setenv("KEL_WEBCAM_RTSP_STATUS", std::to_string(status).c_str(), 1);
	}

	// The arguments of every start of the streaming program, in order.
	QList<QStringList> webcamStarts() const
	{
		QList<QStringList> starts;
		QStringList current;
		for (const QString &line : readFile(argsPath).split('\n')) {
			if (line.isEmpty()) {
				if (!current.isEmpty())
					starts << current;
				current.clear();
			} else {
				current << line;
			}
		}
		return starts;
	}

	QString argsPath;
	QString logPath;
};

struct FamilyExpectation {
	Profile profile;
	const char *model;
	const char *cameraName;
	const char *sizeFramerate;
	const char *audio;
	const char *rtspPort;
	int64_t codecNo;
	const char *rtspUrl; // with %1 for nothing: the address is 127.0.0.1
};

const FamilyExpectation kFamilies[] = {
	{{"tolvek", "admin", "Tolvek:pw 1"}, "QTR-P900", "Tolvek Hall", "1920×1080/59.94", "On", "554", 1,
	 "rtsp://admin:Tolvek%3Apw%201@127.0.0.1:554/video1"},
	{{"veska", "admin", "Veska@pw"}, "FAWK-TN4", "Veska Door", "3840×2160/29.97", "Off", "8554", 1,
	 "rtsp://admin:Veska%40pw@127.0.0.1:8554/video1"},
	{{"quadel", "operator", "Quadel pw"}, "QTR-MV40", "Quadel Stage", "1920×1080/59.94", "On", "10554", 2,
	 "rtsp://operator:Quadel%20pw@127.0.0.1:10554/h264"},
	{{"ombrel", "admin", "Ombrel/pw"}, "PLV-D4000", "Ombrel Studio", "1920×1080/50", "On", "5540", 1,
	 "rtsp://admin:Ombrel%2Fpw@127.0.0.1:5540/video1"},
	{{"corvik", "admin", "Corvik:pw"}, "QTR-H16", "Corvik Yard", "1920×1080/59.94", "Off", "554", 1,
	 "rtsp://admin:Corvik%3Apw@127.0.0.1:554/video1"},
};

CameraDataPtr freshRecord(const StandinCamera &camera, const Profile &profile)
{
	CameraDataSt value = CameraDataSt::init(2);
	value.IPAddress = "127.0.0.1";
	value.HTTPPort = camera.portText();
	value.User = profile.user;
	value.Pasword = profile.password;
	return std::make_shared<CameraData>(value);
}

} // namespace

TEST_F(CgiClientTest, RegistrationAndStatusOfEachFamily)
{
	for (const FamilyExpectation &f : kFamilies) {
		SCOPED_TRACE(f.profile.name);
		QFile::remove(argsPath);
		StandinCamera camera(f.profile.name);
		ASSERT_TRUE(camera.running());
		CameraDataPtr record = freshRecord(camera, f.profile);

		CgiClient client(record->User(), record->Pasword());
		CameraResult result = await(client.InquireForRegistration(record));
		EXPECT_EQ(result.record, record);
		EXPECT_EQ(CaseName(result.code), "Connected");
		EXPECT_EQ(record->ModelName(), f.model);
		EXPECT_EQ(record->CameraName(), f.cameraName);
		EXPECT_EQ(record->SizeFramerate(), f.sizeFramerate);
		EXPECT_EQ(record->Audio(), f.audio);
		EXPECT_EQ(record->RTSPPort(), f.rtspPort);
		EXPECT_EQ(record->CodecNo(), f.codecNo);
		EXPECT_EQ(webcamStarts(), (QList<QStringList>{{"-LRTSPCHECK", f.rtspUrl}}));

		// The streaming program decides the registration's code.
		setWebcamStatus(1);
		result = await(CgiClient(record->User(), record->Pasword()).InquireForRegistration(record->copy()));
		EXPECT_EQ(CaseName(result.code), "AuthenticationFailed");
		EXPECT_EQ(webcamStarts().size(), 2);
		setWebcamStatus(0);

		// A status inquiry asks the system group, then the family's groups;
		// it never starts the streaming program.
		CameraDataPtr stored = record->copy();
		stored->setSizeFramerate("stale");
		result = await(CgiClient(stored->User(), stored->Pasword()).InquireStatus(stored));
		EXPECT_EQ(result.record, stored);
		EXPECT_EQ(CaseName(result.code), "Connected");
		EXPECT_EQ(stored->SizeFramerate(), f.sizeFramerate);
		EXPECT_EQ(webcamStarts().size(), 2);
		expectGroupPaths(camera);
	}

	const QString log = readFile(logPath);
	EXPECT_TRUE(log.contains("]\t[line:152]\t[file:CgiClientHelper]\t[func:RTSPTest(_:)]\t1\n")) << log.toStdString();
	for (const FamilyExpectation &f : kFamilies)
		EXPECT_FALSE(log.contains(f.profile.password)) << f.profile.password;
}

TEST_F(CgiClientTest, SystemInquiryOutcomes)
{
	const Profile tolvek = {"tolvek", "admin", "Tolvek:pw 1"};
	StandinCamera camera("tolvek");
	ASSERT_TRUE(camera.running());

	struct Case {
		const char *what;
		QStringList options;
		std::function<void(CameraData &)> before;
		const char *registration;
		const char *status;
		int arrivals; // requests that carried credentials, or -1 for any
	} cases[] = {
		{"no ModelName", {"--unset", "system.ModelName"}, {}, "ConnectionFailed", "ConnectionFailed", 1},
		{"unknown model", {"--set", "system.ModelName=ZX-100"}, {}, "UnknownCamera", "UnknownCamera", 1},
		{"error page", {"--mode", "system=status:500", "--body", "system=<html>Internal error</html>"}, {},
		 "ConnectionFailed", "ConnectionFailed", 1},
		{"error page with the model", {"--mode", "system=status:500"}, {}, "Connected", "Connected", -1},
		{"wrong password", {"--password", "other"}, {}, "ConnectionFailed", "ConnectionFailed", 1},
		{"no answer", {"--mode", "system=close"}, {}, "ConnectionFailed", "ConnectionFailed", -1},
		{"port that is no port", {}, [](CameraData &r) { r.setHTTPPort("http"); }, "ConnectionFailed",
		 "ConnectionFailed", 0},
		{"family test fails", {"--set", "stream.RTSPServer=off"}, {}, "RTSPDisabled", "RTSPDisabled", -1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		camera.setOptions(c.options);
		for (bool registration : {true, false}) {
			const size_t before = camera.events("arrive").size();
			CameraDataPtr record = freshRecord(camera, tolvek);
			if (c.before)
				c.before(*record);
			CgiClient client(record->User(), record->Pasword());
			CameraResult result = await(registration ? client.InquireForRegistration(record)
								 : client.InquireStatus(record));
			EXPECT_EQ(CaseName(result.code), registration ? c.registration : c.status);
			auto arrivals = camera.events("arrive");
			size_t authenticated = 0;
			for (size_t i = before; i < arrivals.size(); ++i)
				authenticated += arrivals[i]["authorization"] != "";
			if (c.arrivals >= 0) {
				EXPECT_EQ(authenticated, size_t(c.arrivals)) << "registration " << registration;
			}
		}
	}
	// Only the one registration that passed the family's tests ran the RTSP check.
	EXPECT_EQ(webcamStarts().size(), 1);

	// Nobody listening.
	int freePort = 0;
	{
		StandinCamera gone("unknown");
		freePort = gone.port();
	}
	CameraDataPtr record = freshRecord(camera, tolvek);
	record->setHTTPPort(QString::number(freePort));
	EXPECT_EQ(CaseName(await(CgiClient("a", "b").InquireStatus(record)).code), "ConnectionFailed");
}

TEST_F(CgiClientTest, AutomaticEntryRefusesAForeignRTSPPort)
{
	// A camera that reports "554@elsewhere" must not move the stream, and
	// the credentials in its address, to another host.
	const Profile tolvek = {"tolvek", "admin", "Tolvek:pw 1"};
	StandinCamera camera("tolvek", {"--set", "network.RTSPPort=554@198.51.100.7"});
	ASSERT_TRUE(camera.running());
	CameraDataPtr record = freshRecord(camera, tolvek);
	CameraResult result = await(CgiClient(tolvek.user, tolvek.password).InquireForRegistration(record));
	EXPECT_EQ(CaseName(result.code), "RTSPEmpty");
	EXPECT_EQ(record->RTSPPort(), "554");
	EXPECT_TRUE(webcamStarts().isEmpty());
}

TEST_F(CgiClientTest, RTSPCheck)
{
	const QString url = "rtsp://u:p%40ss@127.0.0.1:554/video1";
	EXPECT_EQ(CaseName(CgiClient::RTSPTest(url)), "Connected");
	setWebcamStatus(3);
	EXPECT_EQ(CaseName(CgiClient::RTSPTest(url)), "AuthenticationFailed");
	EXPECT_EQ(webcamStarts(), (QList<QStringList>{{"-LRTSPCHECK", url}, {"-LRTSPCHECK", url}}));

	// A streaming program that hangs is ended at the limit, together with
	// what it started, and fails the check. The limit runs from the launch,
	// and a loaded machine may end the stand-in before it has started its
	// helper: then the check is made again with a longer limit, until the
	// helper had been started.
	setWebcamStatus(0);
	constexpr int kHangMs = 120000;
	setenv("KEL_WEBCAM_RTSP_DELAY_MS", QByteArray::number(kHangMs).constData(), 1);
	pid_t helper = 0;
	for (const int limitMs : {300, 2000, 10000, 30000}) {
		SCOPED_TRACE(limitMs);
		const QString helperPidFile = makeTestFolder("rtsphelper") + "/helper.pid";
		setenv("KEL_WEBCAM_RTSP_HELPER_PID_FILE", helperPidFile.toUtf8().constData(), 1);
		QElapsedTimer timer;
		timer.start();
		EXPECT_EQ(CaseName(CgiClient::RTSPTest(url, std::chrono::milliseconds(limitMs))), "AuthenticationFailed");
		EXPECT_LT(timer.elapsed(), kHangMs / 2) << "the check waited for the streaming program";
		helper = pid_t(readFile(helperPidFile).trimmed().toInt());
		if (helper > 0)
			break;
	}
	unsetenv("KEL_WEBCAM_RTSP_DELAY_MS");
	unsetenv("KEL_WEBCAM_RTSP_HELPER_PID_FILE");
	ASSERT_GT(helper, 0) << "the stand-in never started its helper";
	QDeadlineTimer settled(20000);
	while (kel::testing::processRunning(helper) && !settled.hasExpired())
		QThread::msleep(5);
	EXPECT_FALSE(kel::testing::processRunning(helper)) << "the streaming program's helper outlived the limit";
	if (kel::testing::processRunning(helper))
		::kill(helper, SIGKILL);

	// No streaming program at all.
	const QByteArray folder = qgetenv("KEL_TEST_WEBCAM_DIR");
	const QString empty = makeTestFolder("nowebcam") + "/";
	setenv("KEL_TEST_WEBCAM_DIR", empty.toUtf8().constData(), 1);
	EXPECT_EQ(CaseName(CgiClient::RTSPTest(url)), "UnknownError");
	setenv("KEL_TEST_WEBCAM_DIR", folder.constData(), 1);

	const QString log = readFile(logPath);
	EXPECT_TRUE(log.contains("[line:152]\t[file:CgiClientHelper]\t[func:RTSPTest(_:)]\t3\n"));
	EXPECT_TRUE(log.contains("u:********@127.0.0.1")) << log.toStdString();
	EXPECT_FALSE(log.contains("p%40ss"));
}

TEST_F(CgiClientTest, FiveRefreshesAtOnceResumeOnTheMainThread)
{
	// Even a pool of one worker must not hold the refreshes up.
	QThreadPool *pool = QThreadPool::globalInstance();
	const int oldMax = pool->maxThreadCount();
	pool->setMaxThreadCount(1);

	std::vector<std::unique_ptr<StandinCamera>> cameras;
	for (const FamilyExpectation &f : kFamilies) {
		cameras.push_back(std::make_unique<StandinCamera>(f.profile.name, QStringList{"--delay", "all=100"}));
		ASSERT_TRUE(cameras.back()->running());
	}

	QObject window; // stands for the main window
	QEventLoop loop;
	int resumed = 0;
	int onMainThread = 0;
	QStringList codes(5);
	for (size_t i = 0; i < cameras.size(); ++i) {
		const Profile &profile = kFamilies[i].profile;
		CameraDataPtr record = freshRecord(*cameras[i], profile);
		if (i == 2)
			record->setCodecNo(2); // a registered Quadel camera streams its second stream
		CgiClient(profile.user, profile.password)
			.InquireStatus(record)
			.then(&window, [&, i](const CameraResult &result) {
				onMainThread += QThread::currentThread() == QCoreApplication::instance()->thread();
				codes[qsizetype(i)] = CaseName(result.code);
				if (++resumed == 5)
					loop.quit();
			});
	}
	QTimer::singleShot(20000, &loop, &QEventLoop::quit);
	loop.exec();
	pool->setMaxThreadCount(oldMax);

	EXPECT_EQ(resumed, 5);
	EXPECT_EQ(onMainThread, 5);
	EXPECT_EQ(codes, QStringList(5, "Connected"));
}
