#include "parvolo/shell/Application.h"

#include "parvolo/shell/AppDelegate.h"
#include "parvolo/shell/MainWindow.h"
#include "parvolo/shell/ViewController.h"

#include <kel/platform/Paths.h>
#include <parvolo/controls/Theme.h>
#include <parvolo/storage/Document.h>

#include <QApplication>

int RunParvolo(int argc, char **argv)
{
	QApplication app(argc, argv);
	QApplication::setApplicationName(QStringLiteral("Parvolo"));
	Theme::ApplyDarkLook(app);

	AppDelegate delegate;
	if (!delegate.applicationWillFinishLaunching())
		return 0;

	// One untitled document; its window gets it as the represented object
	// before the camera file is read into it.
	Document document;
	MainWindow window(&delegate);
	ViewController *view = window.contentViewController();
	if (auto interval = kel::platform::testOverride("KEL_TEST_STATUS_INTERVAL_MS"))
		view->setStatusInterval(std::chrono::milliseconds(std::stoi(*interval)));
	view->setRepresentedObject(&document);
	document.makeWindowControllers(view);
	window.show();
	return app.exec();
}
