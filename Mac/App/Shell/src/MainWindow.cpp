/*
 * Builds the main window: a custom background that holds the view controller, the menu bar, and a
 * fixed starting size. Menu commands get lambdas that reach the delegate's document, main view and
 * terminate through a QPointer, so they do nothing once the delegate is gone. Closing the window
 * goes through the view controller unless it has already approved the close.
 */
#include "parvolo/shell/MainWindow.h"

#include "parvolo/shell/AppDelegate.h"
#include "parvolo/shell/ViewController.h"

#include <parvolo/controls/CustomBackground.h>
#include <parvolo/menus/MenuItem.h>

#include <QCloseEvent>
#include <QMenuBar>
#include <QVBoxLayout>

MainWindow::MainWindow(AppDelegate *appDelegate, QWidget *parent)
	: QMainWindow(parent)
{
	auto *background = new CustomBackground;
	viewController_ = new ViewController(appDelegate, background);
	auto *layout = new QVBoxLayout(background);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(viewController_);
	setCentralWidget(background);

	// The menu commands reach the document and the main view through what
	// the application delegate keeps.
	MenuContext context;
	// With no delegate, the context's callbacks are left unset.
	if (appDelegate) {
		QPointer<AppDelegate> delegate(appDelegate);
		context.representObject = [delegate]() -> Document * {
			return delegate ? delegate->representObject.data() : nullptr;
		};
		context.MainVC = [delegate]() -> MenuMainView * {
			return delegate ? delegate->MainVC.data() : nullptr;
		};
		context.terminate = [delegate]() {
			if (delegate)
				delegate->terminate();
		};
	}
	menuItem_ = new MenuItem(std::move(context), this);
	menuItem_->populate(menuBar());
	windowDidLoad();
}

void MainWindow::windowDidLoad()
{
	setObjectName(QStringLiteral("MainWindow"));
	setWindowTitle(QStringLiteral("Parvolo"));
	setWindowFlag(Qt::WindowFullscreenButtonHint, false);
	setWindowFlag(Qt::WindowMaximizeButtonHint, false);
	resize(860, 470);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
	// A close the view controller already approved is accepted without asking again; otherwise the
	// discard question decides.
	if (viewController_->takeCloseApproval() || viewController_->windowShouldClose())
		event->accept();
	else
		event->ignore();
}
