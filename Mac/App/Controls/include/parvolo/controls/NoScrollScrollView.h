#pragma once

#include <QScrollArea>

// A scroll area that ignores the scroll wheel and the trackpad: their
// events are dropped, neither scrolling the view nor passing on.
class NoScrollScrollView : public QScrollArea {
	Q_OBJECT
public:
	using QScrollArea::QScrollArea;

protected:
	void wheelEvent(QWheelEvent *event) override;
};
