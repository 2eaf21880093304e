#include "parvolo/controls/NoScrollScrollView.h"

#include <QWheelEvent>

void NoScrollScrollView::wheelEvent(QWheelEvent *event)
{
	// Accepted, so it does not travel on to the parent either.
	event->accept();
}
