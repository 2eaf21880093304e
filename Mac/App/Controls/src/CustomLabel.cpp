/*
 * Two label kinds that fix their text colour per state through the palette's WindowText role.
 * CustomLabel uses one grey whether enabled or disabled; CustomAccentLabel uses a brighter colour
 * that turns faint when disabled.
 */
#include "parvolo/controls/CustomLabel.h"

#include "parvolo/controls/Theme.h"

namespace {

void paintText(QLabel &label, const QColor &enabled, const QColor &disabled)
{
	QPalette palette = label.palette();
	// Active and Inactive share one colour, so the text keeps it when the window loses focus.
	palette.setColor(QPalette::Active, QPalette::WindowText, enabled);
	palette.setColor(QPalette::Inactive, QPalette::WindowText, enabled);
	palette.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
	label.setPalette(palette);
}

} // namespace

CustomLabel::CustomLabel(const QString &text, QWidget *parent)
	: QLabel(text, parent)
{
	// The same grey whether enabled or not.
	paintText(*this, Theme::LabelText(), Theme::LabelText());
}

CustomLabel::CustomLabel(QWidget *parent)
	: CustomLabel(QString(), parent)
{
}

CustomAccentLabel::CustomAccentLabel(const QString &text, QWidget *parent)
	: QLabel(text, parent)
{
	paintText(*this, Theme::AccentLabelText(), Theme::FaintGrey());
}

CustomAccentLabel::CustomAccentLabel(QWidget *parent)
	: CustomAccentLabel(QString(), parent)
{
}
