#include "parvolo/controls/CustomInputField.h"

#include "parvolo/controls/Theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace {

// Set-up shared by the three field classes.
QColor setUpField(QLineEdit &field)
{
	field.setFrame(false);
	field.setAttribute(Qt::WA_MacShowFocusRect, false);

	QPalette palette = field.palette();
	for (auto group : { QPalette::Active, QPalette::Inactive }) {
		palette.setColor(group, QPalette::Text, Theme::FieldText());
		palette.setColor(group, QPalette::Base, Theme::Clear());
	}
	palette.setColor(QPalette::Disabled, QPalette::Base, Theme::Clear());
	field.setPalette(palette);
	return Theme::EdgeLine();
}

void paintEdge(QLineEdit &field, const QColor &border)
{
	QPainter painter(&field);
	if (field.isEnabled())
		DrawEdgeLine(painter, border, Theme::EdgeLineThickness, 0.0, field.rect());
	else
		DrawDashedEdgeLine(painter, Theme::FaintGrey(), Theme::EdgeLineThickness, 0.0,
				   field.rect());
}

} // namespace

CustomInputField::CustomInputField(QWidget *parent)
	: QLineEdit(parent), _BorderColor(setUpField(*this))
{
}

void CustomInputField::paintEvent(QPaintEvent *event)
{
	QLineEdit::paintEvent(event);
	paintEdge(*this, _BorderColor);
}

CustomSecureInputField::CustomSecureInputField(QWidget *parent)
	: QLineEdit(parent), _BorderColor(setUpField(*this))
{
	setEchoMode(QLineEdit::Password);
}

void CustomSecureInputField::paintEvent(QPaintEvent *event)
{
	QLineEdit::paintEvent(event);
	paintEdge(*this, _BorderColor);
}

ClickableTextField::ClickableTextField(QWidget *parent)
	: QLineEdit(parent), _BorderColor(setUpField(*this))
{
	setEchoMode(QLineEdit::Password);
	setReadOnly(true);
	// In the Tab order, not taken by a click: a click opens the entry.
	setFocusPolicy(Qt::TabFocus);
	setCursor(Qt::IBeamCursor);
	connect(qApp, &QApplication::focusChanged, this, &ClickableTextField::focusMoved);
}

void ClickableTextField::paintEvent(QPaintEvent *event)
{
	QLineEdit::paintEvent(event);
	paintEdge(*this, _BorderColor);
}

void ClickableTextField::mousePressEvent(QMouseEvent *event)
{
	QLineEdit::mousePressEvent(event);
	openEntry(Qt::MouseFocusReason);
}

void ClickableTextField::focusMoved(QWidget *from, QWidget *to)
{
	if (to != this)
		return;
	// The field that had the focus was hidden or switched off, and the
	// window moved the focus on: no user chose the password's place.
	if (from && (!from->isVisible() || !from->isEnabled()))
		return;
	openEntry(Qt::TabFocusReason);
}

void ClickableTextField::keyPressEvent(QKeyEvent *event)
{
	const bool types = !event->text().isEmpty() && event->text().at(0).isPrint();
	const bool erases = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
	if (!PassField || !(types || erases)) {
		QLineEdit::keyPressEvent(event);
		return;
	}
	openEntry(Qt::OtherFocusReason);
	if (types)
		QCoreApplication::sendEvent(PassField, event);
	event->accept();
}

void ClickableTextField::openEntry(Qt::FocusReason reason)
{
	if (!PassField)
		return;
	Q_EMIT entryOpening(reason);
	PassField->clear();
	PassField->show();
	// Straight to the entry: hiding the mask while it has the focus would
	// first move the focus to its neighbour.
	if (hasFocus())
		PassField->setFocus(reason);
	hide();
	if (cancelButton)
		cancelButton->setEnabled(true);
	PassField->setFocus(reason);
}
