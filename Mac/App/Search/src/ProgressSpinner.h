#pragma once

#include <QTimer>
#include <QWidget>

// The spinning indicator shown while a search runs: twelve spokes that
// fade around the circle. It spins from the start; showing and hiding it
// is all the window does.
class ProgressSpinner : public QWidget {
	Q_OBJECT
public:
	explicit ProgressSpinner(QWidget *parent = nullptr);

	QSize sizeHint() const override { return { 22, 22 }; }

protected:
	void paintEvent(QPaintEvent *event) override;

private:
	QTimer _timer;
	int _step = 0;
};
