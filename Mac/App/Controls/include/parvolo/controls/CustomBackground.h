#pragma once

#include <QWidget>

// A plain surface in the window colour of the dark look (grey 42).
class CustomBackground : public QWidget {
	Q_OBJECT
public:
	using QWidget::QWidget;

protected:
	void paintEvent(QPaintEvent *event) override;
};
