#pragma once

#include <QColor>
#include <QPushButton>

// Buttons of the dark look: a rounded surface (corner radius rad) whose
// colours follow the button's state. Pressed: only the surface changes to
// the highlight colour, the border keeps whatever colour it last had.
// Enabled: background and border. Disabled: the disabled pair.
//
// Each kind sets its colours in SetupColors():
//   CustomButton_Default  grey surface, 2.0 wide grey 179 border (Control,
//                         Clear, Search, OK, Refresh ...)
//   CustomButton_SET      blue surface, no border (Set)
//   CustomButton_Cancel   warm grey surface, no border (Cancel)
//   CustomButtom_Label    no surface at all, grey 173 text
class CustomButton_Base : public QPushButton {
	Q_OBJECT
public:
	explicit CustomButton_Base(const QString &text = {}, QWidget *parent = nullptr);

	double rad = 4.0;
	QColor _BackgroundColor;
	QColor _HighlightBackgrounColor;
	QColor _DisableBackgroundColor;
	QColor _BorderColor;
	QColor _DisableBorderColor;

	// What the last paint put on the surface; tests and callers can read
	// the state's colours without grabbing pixels.
	QColor surfaceColor() const { return _surfaceColor; }
	QColor surfaceBorderColor() const { return _surfaceBorderColor; }
	double surfaceBorderWidth() const { return _surfaceBorderWidth; }

	QSize sizeHint() const override;

protected:
	struct NoSetup {};
	CustomButton_Base(const QString &text, QWidget *parent, NoSetup);

	virtual void SetupColors();

	// Sets the surface's colours from the button state, as the base does.
	void updateSurface();
	void paintSurface(QPainter &painter) const;
	void paintTitle(QPainter &painter, const QColor &color) const;
	// A light ring inside the edge while the button has the keyboard focus
	// (only a button given Tab focus ever has it).
	void paintFocusRing(QPainter &painter) const;

	void paintEvent(QPaintEvent *event) override;

	QColor _surfaceColor;
	QColor _surfaceBorderColor;
	double _surfaceBorderWidth = 0.0;
};

class CustomButton_Default : public CustomButton_Base {
	Q_OBJECT
public:
	explicit CustomButton_Default(const QString &text = {}, QWidget *parent = nullptr);

	double borderWidth = 2.0;

protected:
	void paintEvent(QPaintEvent *event) override;
};

class CustomButton_SET : public CustomButton_Base {
	Q_OBJECT
public:
	explicit CustomButton_SET(const QString &text = {}, QWidget *parent = nullptr);

protected:
	void SetupColors() override;
};

class CustomButton_Cancel : public CustomButton_Base {
	Q_OBJECT
public:
	explicit CustomButton_Cancel(const QString &text = {}, QWidget *parent = nullptr);

protected:
	void SetupColors() override;
};

class CustomButtom_Label : public CustomButton_Base {
	Q_OBJECT
public:
	explicit CustomButtom_Label(const QString &text = {}, QWidget *parent = nullptr);

protected:
	void SetupColors() override;
	void paintEvent(QPaintEvent *event) override;
};
