#pragma once

#include <parvolo/desktop/RunningApplications.h>
#include <parvolo/storage/Document.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ViewController;

namespace parvolo::desktop {
class PowerOffNotifier;
}

// The application's delegate: switches the event log on, lets only one
// copy run, ends the application on power-off without asking, and lets the
// main window veto an ordinary quit while the form holds unsaved edits.
// It keeps the open document and the main view for the menu commands.
class AppDelegate : public QObject
{
	Q_OBJECT

public:
	// The application identity of ours, in place of a bundle identifier.
	static QString identity();

	explicit AppDelegate(QObject *parent = nullptr);
	~AppDelegate() override;

	QPointer<Document> representObject;
	QPointer<ViewController> MainVC;
	bool isShutdown = false;

	// The start sequence; false when the application ends here (another
	// copy runs).
	bool applicationWillFinishLaunching();

	// Whether a quit request may end the application now.
	bool applicationShouldTerminate();
	void applicationWillTerminate();

	// A quit request (menu command, the framework's own quit): ends the
	// application unless the main window keeps it.
	void terminate();

	// The source of the running-applications list (tests replace it).
	using RunningApplicationsSource = std::function<std::vector<parvolo::desktop::RunningApplication>()>;
	void setRunningApplicationsSource(RunningApplicationsSource source) { running_ = std::move(source); }

public Q_SLOTS:
	void workspaceWillPowerOff();

private:
	bool isSingleInstance();

	RunningApplicationsSource running_;
	std::unique_ptr<parvolo::desktop::ApplicationIdentity> identity_;
	parvolo::desktop::PowerOffNotifier *powerOff_ = nullptr;
	bool startEnded_ = false;
};
