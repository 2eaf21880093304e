#include "parvolo/shell/MainWindow.h"

#include "parvolo/shell/ViewController.h"

#include <parvolo/controls/CustomBackground.h>

#include <QCloseEvent>
#include <QVBoxLayout>

MainWindow::MainWindow(AppDelegate *appDelegate, QWidget *parent)
	: QWidget(parent)
{
	auto *background = new CustomBackground;
	viewController_ = new ViewController(appDelegate, background);
	auto *inner = new QVBoxLayout(background);
	inner->setContentsMargins(0, 0, 0, 0);
	inner->addWidget(viewController_);
	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(background);
	windowDidLoad();
}

void MainWindow::windowDidLoad()
{
	setObjectName(QStringLiteral("MainWindow"));
	setWindowTitle(QStringLiteral("Parvolo"));
	setWindowFlag(Qt::WindowFullscreenButtonHint, false);
	setWindowFlag(Qt::WindowMaximizeButtonHint, false);
	resize(860, 450);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
	if (viewController_->windowShouldClose())
		event->accept();
	else
		event->ignore();
}
