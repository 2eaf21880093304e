#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

// The password that a password entry opened from the keyboard stands in
// for. Tab and back-Tab open the entry emptied, ready to type, but a user
// who only passes through it has not asked for a new password: until a key
// types or erases in the entry, the password it held is kept, and restore()
// puts it back.
class KeptPassword : public QObject
{
	Q_OBJECT

public:
	KeptPassword(QLineEdit *entry, QObject *parent);

	// The keyboard is about to empty the entry: keeps what it holds.
	void keep();
	// Keeps nothing; a click opened the entry, or the form let it go.
	void forget();
	// Puts a kept password back into the entry; false when none was kept.
	bool restore();

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	QLineEdit *entry_;
	QString password_;
};
