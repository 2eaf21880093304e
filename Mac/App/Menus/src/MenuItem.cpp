/*
 * Turns the application's menu commands into actions on the document and the main view. It reaches
 * both only through MenuContext hooks, called afresh at each command, so an empty hook or null
 * answer just skips that step. populate() builds the menus and wires them to the slots. Delete All
 * Settings asks first, then removes the camera file, clears the form and deletes the cipher key.
 * Exit goes through the main window's close question whenever a window exists.
 */
#include "parvolo/menus/MenuItem.h"

#include "parvolo/menus/AboutViewController.h"

#include <SettingsCipher/SettingsCipher.h>
#include <parvolo/desktop/Alert.h>
#include <parvolo/desktop/UrlOpener.h>
#include <parvolo/storage/Document.h>

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

QUrl OnlineHelpAddress()
{
	return QUrl(QStringLiteral(PARVOLO_HELP_URL));
}

MenuItem::MenuItem(MenuContext context, QWidget *parent)
	: QObject(parent), _context(std::move(context))
{
}

QWidget *MenuItem::parentWidget() const
{
	// Null when the parent is not a widget; the alert and about box are then shown without a
	// parent.
	return qobject_cast<QWidget *>(parent());
}

void MenuItem::populate(QMenuBar *bar)
{
	QMenu *app = bar->addMenu(tr("&Parvolo"));
	QAction *about = app->addAction(tr("&About Parvolo"), this, &MenuItem::clickAbout);
	// On macOS, Qt moves About and Quit items into the application menu by role. NoRole below
	// keeps Delete All Settings from being moved by Qt's text heuristics.
	about->setMenuRole(QAction::AboutRole);
	app->addSeparator();
	app->addAction(tr("&Delete All Settings..."), this, &MenuItem::clickDeleteAllSettings)
		->setMenuRole(QAction::NoRole);
	app->addSeparator();
	QAction *exit = app->addAction(tr("E&xit"), this, &MenuItem::clickExit);
	exit->setShortcut(QKeySequence::Quit);
	exit->setMenuRole(QAction::QuitRole);

	QMenu *help = bar->addMenu(tr("&Help"));
	help->addAction(tr("Parvolo &Help"), this, &MenuItem::clickHelp)
		->setShortcut(QKeySequence::HelpContents);
}

void MenuItem::clickHelp()
{
	parvolo::desktop::openUrl(OnlineHelpAddress());
}

void MenuItem::clickAbout()
{
	// A stack dialog blocks in exec() until it closes and is destroyed on return.
	AboutViewController about(parentWidget());
	about.exec();
}

void MenuItem::clickDeleteAllSettings()
{
	const bool ok = parvolo::desktop::showAlert(
		parentWidget(), tr("Do you want to delete all the settings?"),
		parvolo::desktop::AlertStyleWarning, parvolo::desktop::AlertButtons::OkCancel);
	// Cancel returns before anything is touched.
	if (!ok)
		return;

	if (Document *document = _context.representObject ? _context.representObject() : nullptr)
		document->removeFile();
	if (MenuMainView *main = _context.MainVC ? _context.MainVC() : nullptr)
		main->ClearForm();
	// The next camera file is written under a new key.
	CipherDeleteKey();
}

void MenuItem::clickExit()
{
	MenuMainView *main = _context.MainVC ? _context.MainVC() : nullptr;
	// When a window exists, the slot returns even if closing is refused, so terminate is not
	// reached.
	if (QWidget *window = main ? main->viewWindow() : nullptr) {
		if (main->windowShouldClose(window))
			window->close();
		return;
	}
	// Only when there is no main window is the application asked to end.
	if (_context.terminate)
		_context.terminate();
	else
		QCoreApplication::quit();
}
