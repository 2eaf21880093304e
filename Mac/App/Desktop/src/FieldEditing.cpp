/*
 * Turns a line edit's Qt signals and events into editing moments. textEdited, which Qt sends only
 * for user changes, opens a session on the first change and reports every change. The event filter
 * ends the session on focus loss, hiding or an enabled change, and reports Tab. editing_ holds the
 * fields that are in a session.
 */
#include "parvolo/desktop/FieldEditing.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace parvolo::desktop {

FieldEditing::FieldEditing(QObject *parent)
	: QObject(parent)
{
}

void FieldEditing::watch(QLineEdit *field)
{
	field->installEventFilter(this);
	connect(field, &QLineEdit::textEdited, this, [this, field]() {
		if (!isEditing(field)) {
			editing_.insert(field);
			Q_EMIT didBeginEditing(field);
		}
		Q_EMIT textDidChange(field);
	});
	// Drops the pointer when the field dies, so the set never keeps an address that a new object
	// could later reuse.
	connect(field, &QObject::destroyed, this, [this, field]() { editing_.remove(static_cast<QObject *>(field)); });
}

bool FieldEditing::isEditing(QLineEdit *field) const
{
	return editing_.contains(static_cast<QObject *>(field));
}

bool FieldEditing::eventFilter(QObject *watched, QEvent *event)
{
	switch (event->type()) {
	case QEvent::FocusOut:
	case QEvent::Hide:
	case QEvent::EnabledChange:
		editing_.remove(watched);
		break;
	case QEvent::KeyPress:
		if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
			if (auto *field = qobject_cast<QLineEdit *>(watched))
				Q_EMIT tabCommand(field);
		}
		break;
	default:
		break;
	}
	// Returning false lets every event continue to the field, so Tab still moves the focus after
	// tabCommand.
	return false;
}

} // namespace parvolo::desktop
