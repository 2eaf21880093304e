// The application as a process: one copy at a time, the power-off notice,
// the event log switched on by the marker file, and no password in any
// output.

#include "ShellTestSupport.h"

#include <parvolo/desktop/RunningApplications.h>
#include <parvolo/shell/AppDelegate.h>
#include <parvolo/storage/Document.h>

#include <kel/platform/Paths.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

QString tempPath(const char *name)
{
	return QString::fromStdString(kel::platform::tempPath(name));
}

bool announced(qint64 pid)
{
	for (const auto &entry : parvolo::desktop::runningApplications())
		if (entry.pid == pid)
			return entry.identity == AppDelegate::identity();
	return false;
}

std::unique_ptr<QProcess> startParvolo(const QString &home, const QString &alertLog)
{
	auto process = std::make_unique<QProcess>();
	QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
	env.insert("KEL_TEST_HOME", home);
	env.insert("KEL_TEST_ALERT_LOG", alertLog);
	env.insert("KEL_TEST_STATUS_INTERVAL_MS", "200");
	// The X keyboard library's strndup() calls are exempted from the
	// sanitizer's strict string checks, as in the widget tests.
	if (env.contains("ASAN_OPTIONS"))
		env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":suppressions=" KEL_WIDGET_TEST_ASAN_SUPPRESSIONS);
	process->setProcessEnvironment(env);
	process->setProgram(PARVOLO_EXECUTABLE);
	process->setProcessChannelMode(QProcess::MergedChannels);
	process->start();
	return process;
}

} // namespace

TEST(AppProcess, SecondCopyEndsAndPowerOffEndsWithoutAsking)
{
	const QString home = tempPath("process-home");
	QDir(home).removeRecursively();
	QDir().mkpath(home);
	for (const char *name : { "KELApp.log", "first-alerts.log", "second-alerts.log" })
		QFile::remove(tempPath(name));
	writeFile(tempPath("Ferrowisp.fw"), "0");

	// A camera file with a password, for the first copy to read.
	qputenv("KEL_TEST_HOME", home.toUtf8());
	{
		Document document;
		auto camera = Document::DefaultSlot(2);
		camera->setIPAddress("127.0.0.1");
		camera->setUser("admin");
		camera->setPasword("pw-in-the-file");
		document.saveData(1, *camera);
	}

	auto first = startParvolo(home, tempPath("first-alerts.log"));
	ASSERT_TRUE(first->waitForStarted(30000));
	ASSERT_TRUE(QTest::qWaitFor([&] { return announced(first->processId()); }, 60000));

	auto second = startParvolo(home, tempPath("second-alerts.log"));
	ASSERT_TRUE(second->waitForFinished(60000));
	EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
	EXPECT_EQ(second->exitCode(), 0);
	EXPECT_EQ(readFile(tempPath("second-alerts.log")), "2\tIt's already running.\n");
	EXPECT_EQ(first->state(), QProcess::Running);

	// Let the first copy poll a few times, then power off.
	QTest::qWait(600);
	first->terminate();
	ASSERT_TRUE(first->waitForFinished(60000));
	EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
	EXPECT_EQ(first->exitCode(), 0);
	EXPECT_FALSE(QFile::exists(tempPath("first-alerts.log")));

	const QByteArray output = first->readAll() + second->readAll();
	const QByteArray log = readFile(tempPath("KELApp.log"));
	// The marker switches the log on at Info: the camera file's Info line
	// is there, the Trace lines of the start are not.
	EXPECT_TRUE(log.contains("Parvolo.dat"));
	EXPECT_FALSE(log.contains("applicationWillFinishLaunching(_:)"));
	EXPECT_FALSE(log.contains("pw-in-the-file"));
	EXPECT_FALSE(output.contains("pw-in-the-file"));

	QFile::remove(tempPath("Ferrowisp.fw"));
}
