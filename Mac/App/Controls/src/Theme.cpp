/*
 * Builds the dark theme's colours and the one-pixel bottom edge line the controls draw. Colours
 * come from 0–255 components that ColorFrom255 clamps into Qt's 0–1 floats, and the button colour
 * sets, the application palette and the style choice are assembled from them. Both edge-line
 * functions set up a flat-capped 1 px pen and pass it to one shared stroke routine; only the dash
 * pattern differs.
 */
#include "parvolo/controls/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QStyleFactory>

namespace {

// Clamps and scales one component: -5 gives 0.0, 51 gives 0.2, and 255 or anything from 256 up
// gives 1.0.
double component(int value)
{
	if (value < 0)
		return 0.0;
	if (value >= 256)
		return 1.0;
	return value / 255.0;
}

void strokeEdge(QPainter &painter, const QPen &pen, double thickness,
		double inset, const QRectF &bounds)
{
	// Starts one pixel above the bottom of bounds and is inset from both sides; e.g. bounds 200×26
	// with inset 0 give a line at y 25 running from x 0 to 200.
	const QRectF edge(bounds.left() + inset, bounds.top() + bounds.height() - 1.0,
			  bounds.width() - 2 * inset, thickness);
	painter.save();
	// With antialiasing off, the 1 px line stays on whole pixels instead of blending over two
	// rows.
	painter.setRenderHint(QPainter::Antialiasing, false);
	painter.setPen(pen);
	painter.setBrush(Qt::NoBrush);
	painter.drawRect(edge);
	painter.restore();
}

} // namespace

QColor ColorFrom255(int red, int green, int blue, int alpha)
{
	return QColor::fromRgbF(component(red), component(green), component(blue),
				component(alpha));
}

namespace Theme {

QColor Grey(int n)
{
	return ColorFrom255(n, n, n, 255);
}

QColor FaintGrey()
{
	return QColor::fromRgbF(0.7019607843137254, 0.7019607843137254,
				0.7019607843137254, 0.3984);
}

QColor Clear()
{
	return QColor(Qt::transparent);
}

QColor SelectionOutline()
{
	return QColor::fromRgbF(0.0, 88 / 255.0, 208 / 255.0, 1.0);
}

QColor SelectionFill()
{
	return QColor::fromRgbF(0.0, 88 / 255.0, 208 / 255.0, 0.5);
}

ButtonColors DefaultButtonColors()
{
	return { Grey(42), Grey(34), Clear(), Grey(179), FaintGrey() };
}

ButtonColors SetButtonColors()
{
	// Enabled, pressed and disabled surfaces, which the Buttons test probes as exactly these three
	// blues; the last two entries are clear.
	return { ColorFrom255(0, 88, 208, 255), ColorFrom255(0, 73, 178, 255),
		 ColorFrom255(0, 45, 89, 255), Clear(), Clear() };
}

ButtonColors CancelButtonColors()
{
	return { ColorFrom255(119, 109, 109, 255), ColorFrom255(89, 82, 82, 255),
		 ColorFrom255(76, 72, 72, 255), Clear(), Clear() };
}

QPalette DarkPalette()
{
	QPalette palette;
	const QColor faint = FaintGrey();
	palette.setColor(QPalette::Window, Background());
	palette.setColor(QPalette::WindowText, LabelText());
	palette.setColor(QPalette::Base, Grey(34));
	palette.setColor(QPalette::AlternateBase, Grey(48));
	palette.setColor(QPalette::Text, FieldText());
	palette.setColor(QPalette::PlaceholderText, Grey(120));
	palette.setColor(QPalette::Button, Grey(42));
	palette.setColor(QPalette::ButtonText, ButtonText());
	palette.setColor(QPalette::BrightText, Grey(255));
	palette.setColor(QPalette::Highlight, SelectionOutline());
	palette.setColor(QPalette::HighlightedText, Grey(255));
	palette.setColor(QPalette::Link, ColorFrom255(80, 150, 255, 255));
	palette.setColor(QPalette::ToolTipBase, Grey(34));
	palette.setColor(QPalette::ToolTipText, FieldText());
	palette.setColor(QPalette::Light, Grey(70));
	palette.setColor(QPalette::Midlight, Grey(56));
	palette.setColor(QPalette::Mid, Grey(48));
	palette.setColor(QPalette::Dark, Grey(24));
	palette.setColor(QPalette::Shadow, Grey(10));
	for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
			   QPalette::HighlightedText })
		palette.setColor(QPalette::Disabled, role, faint);
	palette.setColor(QPalette::Disabled, QPalette::Base, Grey(42));
	return palette;
}

void ApplyDarkLook(QApplication &app)
{
	// If the Fusion style can't be made, the current style stays; the palette is set either way,
	// after the style, so the dark one is applied last.
	if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
		app.setStyle(style);
	app.setPalette(DarkPalette());
}

} // namespace Theme

void DrawEdgeLine(QPainter &painter, const QColor &color, double thickness,
		  double inset, const QRectF &bounds)
{
	QPen pen(color, 1.0);
	pen.setCapStyle(Qt::FlatCap);
	strokeEdge(painter, pen, thickness, inset, bounds);
}

void DrawDashedEdgeLine(QPainter &painter, const QColor &color, double thickness,
			double inset, const QRectF &bounds)
{
	QPen pen(color, 1.0);
	pen.setCapStyle(Qt::FlatCap);
	// Qt measures dashes in units of the pen width, which is 1.0 here.
	pen.setDashPattern({ Theme::DashOn, Theme::DashOff });
	// Offset 0 makes each line begin with a dash at its left end.
	pen.setDashOffset(0);
	strokeEdge(painter, pen, thickness, inset, bounds);
}
