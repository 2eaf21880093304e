/*
 * Draws a twelve-spoke spinner whose 80 ms timer moves the dim spoke one place each tick.
 */
#include "ProgressSpinner.h"

#include <parvolo/controls/Theme.h>

#include <QPainter>

namespace {
constexpr int kSpokes = 12;
}

ProgressSpinner::ProgressSpinner(QWidget *parent)
	: QWidget(parent)
{
	setFixedSize(sizeHint());
	connect(&_timer, &QTimer::timeout, this, [this] {
		// The step wraps from 11 back to 0, so one full turn takes 12 × 80 = 960 ms.
		_step = (_step + 1) % kSpokes;
		// The timer keeps running while the widget is hidden; only the repaint is skipped.
		if (isVisible())
			update();
	});
	_timer.start(80);
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
	QPainter painter(this);
	painter.setRenderHint(QPainter::Antialiasing, true);
	painter.translate(width() / 2.0, height() / 2.0);
	// A 22 × 22 widget gives an outer radius of 10, so each spoke runs from 4.5 to 10.
	const double outer = std::min(width(), height()) / 2.0 - 1.0;
	for (int i = 0; i < kSpokes; ++i) {
		QColor color = Theme::Grey(224);
		// The spoke at _step gets alpha 0.15 and the spoke just before it about 0.93 (0.15 + 0.85
		// × 11/12).
		color.setAlphaF(0.15 + 0.85 * double((i + kSpokes - _step) % kSpokes) / kSpokes);
		painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap));
		painter.save();
		painter.rotate(360.0 * i / kSpokes);
		painter.drawLine(QPointF(0, -outer * 0.45), QPointF(0, -outer));
		painter.restore();
	}
}
