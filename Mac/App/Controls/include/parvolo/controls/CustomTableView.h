#pragma once

#include <QHeaderView>
#include <parvolo/desktop/SelectionTableView.h>

// The table header of the dark look: every section drawn on grey 42 with
// its title in grey 173 (system font, 14 px, 8 px indent, left aligned);
// a pressed section looks like an idle one. A grey 179 line runs along the
// bottom edge, 5 px in from each side.
class CustomTableViewHeader : public QHeaderView {
	Q_OBJECT
public:
	explicit CustomTableViewHeader(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
	void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
	void paintEvent(QPaintEvent *event) override;
};

// The table of the dark look: clear background, no grid, the custom
// header, selected rows drawn as a blue box (fill 0,88,208 at alpha 0.5,
// outline at alpha 1.0, inset 5 px left and right) behind the cells, and a
// grey 179 line along the bottom of the visible area.
//
// Clicks, double clicks, arrow keys and the selection rules are those of
// SelectionTableView (action(), doubleAction(), clickedRow(),
// clickedColumn(), the selection delegate). A click on a column header
// sends headerClicked(column): for the kit the application was made for
// that is the table's click action with no clicked row.
class CustomTableView : public parvolo::desktop::SelectionTableView {
	Q_OBJECT
public:
	explicit CustomTableView(QWidget *parent = nullptr);

	// Scroll-wheel and trackpad scrolling; on by default. Off, wheel
	// events are dropped: they neither scroll the table nor reach another
	// widget (the scroll bar still works).
	void setScrollWheelEnabled(bool enabled) { _wheelEnabled = enabled; }
	bool scrollWheelEnabled() const { return _wheelEnabled; }

	// The box that marks row as selected, in viewport coordinates.
	QRect selectionRect(int row) const;

Q_SIGNALS:
	void headerClicked(int column);
	void headerDoubleClicked(int column);

protected:
	void paintEvent(QPaintEvent *event) override;
	void wheelEvent(QWheelEvent *event) override;

private:
	bool _wheelEnabled = true;
};
