/*
 * Sets up the application at launch, refuses to run beside another instance of itself, and decides
 * whether the application may quit. At launch a marker file in the temp directory switches logging
 * on, a power-off notifier is connected, and the application identity is built before the running
 * applications are checked against it. A quit request passes through applicationShouldTerminate.
 * That check lets the application go at once after a power-off, or when the main window is missing
 * or hidden; otherwise the main view decides. workspaceWillPowerOff sets isShutdown before calling
 * terminate, so a power-off never waits on the discard question.
 */
#include "parvolo/shell/AppDelegate.h"

#include "parvolo/shell/ViewController.h"

#include <kel/platform/Paths.h>
#include <parvolo/desktop/Alert.h>
#include <parvolo/desktop/PowerOffNotifier.h>
#include <parvolo/model/AppLog.h>
#include <tobrix_logger/TobrixLogger.h>

#include <QCoreApplication>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Optional values are equal only when both are present and equal: an
// absent identity or location never matches another absent one.
bool samePresent(const std::optional<QString> &a, const std::optional<QString> &b)
{
	return a && b && *a == *b;
}

} // namespace

QString AppDelegate::identity()
{
	return QStringLiteral("kel.zemi.Parvolo");
}

AppDelegate::AppDelegate(QObject *parent)
	: QObject(parent), running_(&parvolo::desktop::runningApplications)
{
	// applicationWillTerminate runs however the event loop ends, including the exit(0) that
	// terminate calls.
	connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationWillFinishLaunching()
{
	struct stat marker {};
	// Logging starts only when the marker exists; lstat succeeds on the marker itself, so a
	// symbolic link counts even when its target is missing.
	if (::lstat(kel::platform::tempPath("Ferrowisp.fw").c_str(), &marker) == 0)
		TobrixLogger_Init(2, kel::platform::tempPath("KELApp.log").c_str());
	LogTrace(QStringLiteral(">>>>>>>>>>>>>>>>>>>>"), __FILE__, 23, "applicationWillFinishLaunching(_:)");

	powerOff_ = new parvolo::desktop::PowerOffNotifier(this);
	connect(powerOff_, &parvolo::desktop::PowerOffNotifier::willPowerOff, this,
		&AppDelegate::workspaceWillPowerOff);

	// isSingleInstance dereferences identity_, so this must come first.
	identity_ = std::make_unique<parvolo::desktop::ApplicationIdentity>(identity());
	// On false, RunParvolo returns 0 before any document or window is made.
	if (!isSingleInstance())
		return false;
	LogTrace(QStringLiteral("<<<<<<<<<<<<<<<<<<<<"), __FILE__, 54, "applicationWillFinishLaunching(_:)");
	return true;
}

bool AppDelegate::isSingleInstance()
{
	const pid_t own = ::getpid();
	const std::optional<QString> ownIdentity = identity_->identity();
	const std::optional<QString> ownExecutable = parvolo::desktop::ownExecutable();
	// The own process is skipped. A matching identity shows the critical alert before refusing; a
	// matching executable alone refuses without any alert.
	for (const auto &entry : running_()) {
		if (entry.pid == own)
			continue;
		if (samePresent(entry.identity, ownIdentity)) {
			parvolo::desktop::showAlert(nullptr, QStringLiteral("It's already running."),
						    parvolo::desktop::AlertStyleCritical);
			return false;
		}
		if (samePresent(entry.executable, ownExecutable))
			return false;
	}
	return true;
}

bool AppDelegate::applicationShouldTerminate()
{
	// For example, after a power-off, or with the window closed or hidden, the answer is yes
	// without the discard question.
	if (isShutdown || !MainVC || !MainVC->window() || !MainVC->window()->isVisible())
		return true;
	return MainVC->windowShouldClose();
}

void AppDelegate::applicationWillTerminate()
{
	LogTrace(QStringLiteral(">>>>>>>>>>>>>>>>>>>>"), __FILE__, 83, "applicationWillTerminate(_:)");
	LogTrace(QStringLiteral("<<<<<<<<<<<<<<<<<<<<"), __FILE__, 84, "applicationWillTerminate(_:)");
}

void AppDelegate::terminate()
{
	if (!applicationShouldTerminate())
		return;
	// exit(), not quit(): quit() would ask every window to close first.
	QCoreApplication::exit(0);
}

void AppDelegate::workspaceWillPowerOff()
{
	isShutdown = true;
	terminate();
}
