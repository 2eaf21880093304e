#pragma once

#include <QWidget>

class AppDelegate;
class Document;
class ViewController;

// The main window: the application's only ordinary window, holding the
// main view. Closing it asks the view first.
class MainWindow : public QWidget
{
	Q_OBJECT

public:
	explicit MainWindow(AppDelegate *appDelegate, QWidget *parent = nullptr);

	ViewController *contentViewController() const { return viewController_; }

protected:
	void closeEvent(QCloseEvent *event) override;

private:
	void windowDidLoad();

	ViewController *viewController_;
};
