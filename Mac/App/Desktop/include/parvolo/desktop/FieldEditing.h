#pragma once

#include <QObject>
#include <QSet>

class QLineEdit;

namespace parvolo::desktop {

// The moments of a text field's editing as the desktop kit reports them:
// didBeginEditing on the first change the user makes after the field took
// the keyboard focus (once per editing session, which ends when the field
// loses the focus), textDidChange on every change the user makes (never for
// text set by the program), and tabCommand when Tab is pressed in the field,
// before the focus moves on.
class FieldEditing : public QObject
{
	Q_OBJECT

public:
	explicit FieldEditing(QObject *parent = nullptr);

	void watch(QLineEdit *field);
	bool isEditing(QLineEdit *field) const;

Q_SIGNALS:
	void didBeginEditing(QLineEdit *field);
	void textDidChange(QLineEdit *field);
	void tabCommand(QLineEdit *field);

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	QSet<QObject *> editing_;
};

} // namespace parvolo::desktop
