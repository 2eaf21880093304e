/*
 * Draws the dark-look buttons, with colours taken from Theme through SetupColors(). Each paint
 * first sets the surface colours from the button state with updateSurface(), then draws the
 * rounded surface, the focus ring and the centred title, in that order so the ring and text lie on
 * top. Every kind other than the base is built with the NoSetup constructor and calls its own
 * SetupColors() by name. A virtual call made from the base constructor would reach only the base
 * version. The _surface fields keep what the last paint used.
 */
#include "parvolo/controls/CustomButton.h"

#include "parvolo/controls/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Copies all five colours; SET and Cancel set only the three backgrounds themselves, so their
// borders stay clear.
void assign(CustomButton_Base &button, const Theme::ButtonColors &colors)
{
	button._BackgroundColor = colors.background;
	button._HighlightBackgrounColor = colors.highlightBackground;
	button._DisableBackgroundColor = colors.disableBackground;
	button._BorderColor = colors.border;
	button._DisableBorderColor = colors.disableBorder;
}

} // namespace

// Every colour starts clear, so any colour a kind's SetupColors() leaves unset draws nothing.
CustomButton_Base::CustomButton_Base(const QString &text, QWidget *parent, NoSetup)
	: QPushButton(text, parent),
	  rad(Theme::ButtonCornerRadius),
	  _BackgroundColor(Theme::Clear()),
	  _HighlightBackgrounColor(Theme::Clear()),
	  _DisableBackgroundColor(Theme::Clear()),
	  _BorderColor(Theme::Clear()),
	  _DisableBorderColor(Theme::Clear()),
	  _surfaceColor(Theme::Clear()),
	  _surfaceBorderColor(Theme::Clear())
{
	setFlat(true);
	// Turns off the platform focus rectangle; paintFocusRing() draws the focus ring instead.
	setAttribute(Qt::WA_MacShowFocusRect, false);
	// Clicks come from the mouse; keyboard focus stays in the fields
	// and tables unless a window lets Tab reach its buttons.
	setFocusPolicy(Qt::NoFocus);
}

CustomButton_Base::CustomButton_Base(const QString &text, QWidget *parent)
	: CustomButton_Base(text, parent, NoSetup{})
{
	// Called by name so the base colours are set even where a subclass overrides SetupColors().
	CustomButton_Base::SetupColors();
}

void CustomButton_Base::SetupColors()
{
	// The base leaves the disabled background clear.
	Theme::ButtonColors colors = Theme::DefaultButtonColors();
	colors.disableBackground = Theme::Clear();
	assign(*this, colors);
}

QSize CustomButton_Base::sizeHint() const
{
	const QSize text = fontMetrics().size(Qt::TextShowMnemonic, this->text());
	// Pads the text and enforces a minimum: text of 40x16 px gives 80x28, since 68 is below 80 and
	// 28 equals 28.
	return { std::max(text.width() + 28, 80), std::max(text.height() + 12, 28) };
}

void CustomButton_Base::updateSurface()
{
	// Pressed changes only the fill; the border keeps what the last unpressed paint set, which is
	// clear if none has happened yet.
	if (isDown()) {
		_surfaceColor = _HighlightBackgrounColor;
	} else if (isEnabled()) {
		_surfaceColor = _BackgroundColor;
		_surfaceBorderColor = _BorderColor;
	} else {
		_surfaceColor = _DisableBackgroundColor;
		_surfaceBorderColor = _DisableBorderColor;
	}
}

void CustomButton_Base::paintSurface(QPainter &painter) const
{
	painter.save();
	painter.setRenderHint(QPainter::Antialiasing, true);
	// Insets by half the border width so the stroke, centred on the path, stays inside the widget;
	// a width of 2.0 trims 1 px on each side.
	const double inset = _surfaceBorderWidth / 2.0;
	const QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
	painter.setBrush(_surfaceColor);
	// Only CustomButton_Default sets a width above 0, so the other kinds fill without an outline.
	if (_surfaceBorderWidth > 0.0 && _surfaceBorderColor.alpha() > 0)
		painter.setPen(QPen(_surfaceBorderColor, _surfaceBorderWidth));
	else
		painter.setPen(Qt::NoPen);
	painter.drawRoundedRect(area, rad, rad);
	painter.restore();
}

void CustomButton_Base::paintTitle(QPainter &painter, const QColor &color) const
{
	painter.save();
	painter.setPen(color);
	painter.setFont(font());
	painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
	painter.restore();
}

void CustomButton_Base::paintFocusRing(QPainter &painter) const
{
	// The ring shows only while the button has focus, which the NoFocus policy set in the
	// constructor prevents unless a window changes it.
	if (!hasFocus())
		return;
	painter.save();
	painter.setRenderHint(QPainter::Antialiasing, true);
	painter.setPen(QPen(Theme::FocusRing(), Theme::FocusRingWidth));
	painter.setBrush(Qt::NoBrush);
	const double inset = Theme::FocusRingInset;
	painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), rad, rad);
	painter.restore();
}

void CustomButton_Base::paintEvent(QPaintEvent *)
{
	updateSurface();
	QPainter painter(this);
	paintSurface(painter);
	paintFocusRing(painter);
	paintTitle(painter, isEnabled() ? Theme::ButtonText() : Theme::FaintGrey());
}

CustomButton_Default::CustomButton_Default(const QString &text, QWidget *parent)
	: CustomButton_Base(text, parent)
{
	// paintEvent copies this value into _surfaceBorderWidth on each paint, so a later change takes
	// effect at the next repaint.
	borderWidth = Theme::DefaultButtonBorderWidth;
}

void CustomButton_Default::paintEvent(QPaintEvent *)
{
	updateSurface();
	// Set after updateSurface() and before paintSurface(), which reads it.
	_surfaceBorderWidth = borderWidth;
	QPainter painter(this);
	paintSurface(painter);
	paintFocusRing(painter);
	paintTitle(painter, isEnabled() ? Theme::ButtonText() : Theme::FaintGrey());
}

CustomButton_SET::CustomButton_SET(const QString &text, QWidget *parent)
	: CustomButton_Base(text, parent, NoSetup{})
{
	CustomButton_SET::SetupColors();
}

void CustomButton_SET::SetupColors()
{
	const Theme::ButtonColors colors = Theme::SetButtonColors();
	_BackgroundColor = colors.background;
	_HighlightBackgrounColor = colors.highlightBackground;
	// Only the fills are set; both border colours stay clear from construction.
	_DisableBackgroundColor = colors.disableBackground;
}

CustomButton_Cancel::CustomButton_Cancel(const QString &text, QWidget *parent)
	: CustomButton_Base(text, parent, NoSetup{})
{
	CustomButton_Cancel::SetupColors();
}

void CustomButton_Cancel::SetupColors()
{
	const Theme::ButtonColors colors = Theme::CancelButtonColors();
	_BackgroundColor = colors.background;
	_HighlightBackgrounColor = colors.highlightBackground;
	_DisableBackgroundColor = colors.disableBackground;
}

CustomButtom_Label::CustomButtom_Label(const QString &text, QWidget *parent)
	: CustomButton_Base(text, parent, NoSetup{})
{
	CustomButtom_Label::SetupColors();
}

void CustomButtom_Label::SetupColors()
{
	// A label button has no surface: every colour stays clear.
}

void CustomButtom_Label::paintEvent(QPaintEvent *)
{
	updateSurface();
	QPainter painter(this);
	paintSurface(painter);
	paintFocusRing(painter);
	// The title keeps the label tint whether or not the button is enabled.
	paintTitle(painter, Theme::LabelButtonTint());
}
