#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>

// Entry fields of the dark look: frameless, text and cursor in grey 224,
// a solid grey 179 line along the bottom edge while enabled and a dashed
// faint one while disabled. No focus ring.
class CustomInputField : public QLineEdit {
	Q_OBJECT
public:
	explicit CustomInputField(QWidget *parent = nullptr);

	QColor borderColor() const { return _BorderColor; }

protected:
	void paintEvent(QPaintEvent *event) override;

private:
	QColor _BorderColor;
};

// The password entry field: the same look, characters hidden.
class CustomSecureInputField : public QLineEdit {
	Q_OBJECT
public:
	explicit CustomSecureInputField(QWidget *parent = nullptr);

	QColor borderColor() const { return _BorderColor; }

protected:
	void paintEvent(QPaintEvent *event) override;

private:
	QColor _BorderColor;
};

// The password mask of the form. It shows a stored password as dots but
// is never edited: a click empties and shows the real password field
// (PassField), hides the mask, enables the form's Cancel button and gives
// the real field the keyboard focus, so the user types a new password
// instead of editing the old one.
//
// The keyboard reaches it the same way: it stands in the Tab order at the
// password's place, and a focus that a user moves onto it (Tab, back-Tab,
// or the program giving it the focus) opens the entry as a click does. A
// focus the window pushes onto it because the field before it was hidden
// or switched off leaves it closed; a key that would type or erase then
// opens the entry and goes into it.
class ClickableTextField : public QLineEdit {
	Q_OBJECT
public:
	explicit ClickableTextField(QWidget *parent = nullptr);

	// Both are weak: the window owns the widgets.
	QPointer<QLineEdit> PassField;
	QPointer<QAbstractButton> cancelButton;

	QColor borderColor() const { return _BorderColor; }

Q_SIGNALS:
	// The entry is about to be emptied and shown; the reason is
	// Qt::MouseFocusReason for a click, another one for the keyboard or
	// the program.
	void entryOpening(Qt::FocusReason reason);

protected:
	void paintEvent(QPaintEvent *event) override;
	void mousePressEvent(QMouseEvent *event) override;
	void keyPressEvent(QKeyEvent *event) override;

private:
	void focusMoved(QWidget *from, QWidget *to);
	void openEntry(Qt::FocusReason reason);

	QColor _BorderColor;
};
