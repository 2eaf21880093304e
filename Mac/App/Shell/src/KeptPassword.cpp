#include "KeptPassword.h"

#include <QKeyEvent>
#include <QLineEdit>

KeptPassword::KeptPassword(QLineEdit *entry, QObject *parent)
	: QObject(parent), entry_(entry)
{
	// Anything the user types, pastes or erases is a new password.
	connect(entry_, &QLineEdit::textEdited, this, &KeptPassword::forget);
	entry_->installEventFilter(this);
}

void KeptPassword::keep()
{
	password_ = entry_->text();
}

void KeptPassword::forget()
{
	password_.clear();
}

bool KeptPassword::restore()
{
	if (password_.isEmpty())
		return false;
	// As the program's own text: the edit record never saw it go.
	entry_->setText(password_);
	password_.clear();
	return true;
}

bool KeptPassword::eventFilter(QObject *watched, QEvent *event)
{
	// An erase key in the emptied entry changes no text, but it is the
	// keyboard's way to clear the password on purpose.
	if (watched == entry_ && event->type() == QEvent::KeyPress) {
		const int key = static_cast<QKeyEvent *>(event)->key();
		if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
			forget();
	}
	return QObject::eventFilter(watched, event);
}
