/*
 * Fills each repainted region with the theme's window background, painted over whatever QWidget
 * drew.
 */
#include "parvolo/controls/CustomBackground.h"

#include "parvolo/controls/Theme.h"

#include <QPaintEvent>
#include <QPainter>

void CustomBackground::paintEvent(QPaintEvent *event)
{
	QWidget::paintEvent(event);
	QPainter painter(this);
	painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
	painter.fillRect(event->rect(), Theme::Background());
}
