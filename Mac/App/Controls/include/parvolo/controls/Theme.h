#pragma once

#include <QColor>
#include <QPalette>
#include <QRectF>

class QApplication;
class QPainter;

// The application's dark look: every colour and size the custom controls
// use lives here, so the look can be read and changed in one place.

// A colour from 8-bit components; each value is clamped: below 0 gives 0.0,
// 256 or more gives 1.0, anything else v / 255.
QColor ColorFrom255(int red, int green, int blue, int alpha);

namespace Theme {

// Grey n: red = green = blue = n, opaque.
QColor Grey(int n);

// The faint grey of disabled states (179/255 at alpha 0.3984).
QColor FaintGrey();

// Fully transparent.
QColor Clear();

// Window and table surfaces.
inline QColor Background() { return Grey(42); }
inline QColor LabelText() { return Grey(173); }
inline QColor AccentLabelText() { return Grey(230); }
inline QColor FieldText() { return Grey(224); }
inline QColor EdgeLine() { return Grey(179); }
inline QColor HeaderBackground() { return Grey(42); }
inline QColor HeaderTitle() { return Grey(173); }

// Row selection of the tables.
QColor SelectionOutline();
QColor SelectionFill();

// Buttons: background, pressed background, disabled background, border,
// disabled border.
struct ButtonColors {
	QColor background;
	QColor highlightBackground;
	QColor disableBackground;
	QColor border;
	QColor disableBorder;
};
ButtonColors DefaultButtonColors();
ButtonColors SetButtonColors();
ButtonColors CancelButtonColors();
inline QColor ButtonText() { return Grey(230); }
inline QColor LabelButtonTint() { return Grey(173); }
// The ring of a button that has the keyboard focus: light enough to show
// on every button surface, the blue one included.
inline QColor FocusRing() { return Grey(224); }

// Sizes.
constexpr double ButtonCornerRadius = 4.0;
constexpr double DefaultButtonBorderWidth = 2.0;
constexpr double FocusRingWidth = 2.0;
constexpr double FocusRingInset = 4.0;
constexpr double EdgeLineThickness = 1.0;
constexpr double TableEdgeInset = 5.0;
constexpr double SelectionInset = 5.0;
constexpr int HeaderFontPixelSize = 14;
constexpr double HeaderTitleIndent = 8.0;
constexpr double DashOn = 5.0;
constexpr double DashOff = 2.5;

// A palette in the dark look for windows, message boxes and the framework's
// own controls (check boxes, combo boxes) placed among the custom ones.
QPalette DarkPalette();

// Puts the whole application in the dark look: a neutral widget style
// under the dark palette. Call once after the QApplication is made.
void ApplyDarkLook(QApplication &app);

} // namespace Theme

// Lines along the bottom edge of a view with flipped coordinates: the
// outline of the rectangle (x + inset, bottom - 1, width - 2 inset,
// thickness), stroked 1.0 wide; the dashed one draws 5.0, leaves out 2.5.
void DrawEdgeLine(QPainter &painter, const QColor &color, double thickness,
		  double inset, const QRectF &bounds);
void DrawDashedEdgeLine(QPainter &painter, const QColor &color, double thickness,
			double inset, const QRectF &bounds);
