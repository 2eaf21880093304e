#pragma once

#include <QMainWindow>

class AppDelegate;
class Document;
class MenuItem;
class ViewController;

// The main window: the application's only ordinary window, holding the
// main view under the application's menus. Closing it asks the view first.
class MainWindow : public QMainWindow
{
	Q_OBJECT

public:
	explicit MainWindow(AppDelegate *appDelegate, QWidget *parent = nullptr);

	ViewController *contentViewController() const { return viewController_; }
	MenuItem *menuItem() const { return menuItem_; }

protected:
	void closeEvent(QCloseEvent *event) override;

private:
	void windowDidLoad();

	ViewController *viewController_;
	MenuItem *menuItem_;
};
