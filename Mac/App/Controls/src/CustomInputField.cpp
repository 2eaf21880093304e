#include "parvolo/controls/CustomInputField.h"

#include "parvolo/controls/Theme.h"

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
	setFocusPolicy(Qt::NoFocus);
	setCursor(Qt::IBeamCursor);
}

void ClickableTextField::paintEvent(QPaintEvent *event)
{
	QLineEdit::paintEvent(event);
	paintEdge(*this, _BorderColor);
}

void ClickableTextField::mousePressEvent(QMouseEvent *event)
{
	QLineEdit::mousePressEvent(event);
	if (!PassField)
		return;
	PassField->clear();
	PassField->show();
	hide();
	if (cancelButton)
		cancelButton->setEnabled(true);
	PassField->setFocus(Qt::MouseFocusReason);
}
