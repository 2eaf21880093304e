#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class Document;
class QMenuBar;
class QWidget;

// The main view controller as the menu commands need it.
class MenuMainView {
public:
	virtual ~MenuMainView() = default;
	// Empties and switches off the form, drops the table's selection.
	virtual void ClearForm() = 0;
	// The window that shows the main view; null while it is in none.
	virtual QWidget *viewWindow() const = 0;
	// Asks whether that window may close (the discard question when the
	// form holds unsaved edits).
	virtual bool windowShouldClose(QWidget *window) = 0;
};

// Where the commands find what the application delegate keeps. Each hook
// is asked anew on every command, so the document and the main view may
// come and go; an empty hook or a null answer means there is none.
struct MenuContext {
	std::function<Document *()> representObject;
	std::function<MenuMainView *()> MainVC;
	// Asks the application to end; empty: the event loop is left.
	std::function<void()> terminate;
};

// The address of the online help guide.
QUrl OnlineHelpAddress();

// The application's own menu commands (help, about box, delete all
// settings, exit). The integration:
//     auto *menus = new MenuItem(context, mainWindow);
//     menus->populate(mainWindow->menuBar());
// or connect its slots to menu actions of one's own.
class MenuItem : public QObject {
	Q_OBJECT
public:
	explicit MenuItem(MenuContext context, QWidget *parent = nullptr);

	// Adds the application menu (About, Delete All Settings..., Exit) and
	// the Help menu to the bar, wired to the slots below.
	void populate(QMenuBar *bar);

public Q_SLOTS:
	// Opens the online help guide in the default browser.
	void clickHelp();
	// Shows the about box as a modal window.
	void clickAbout();
	// Asks, then deletes the camera file, empties every slot and the
	// form, raises the five counter files and deletes the settings key.
	void clickDeleteAllSettings();
	// Closes the main window when it may close (which ends the
	// application), or asks the application to end when there is none.
	void clickExit();

private:
	QWidget *parentWidget() const;

	MenuContext _context;
};
