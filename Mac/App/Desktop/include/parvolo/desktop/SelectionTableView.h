#pragma once

#include <QTableView>

class QMenu;

namespace parvolo::desktop {

class SelectionTableView;

// Asked before the table changes its selection on a click or an arrow key.
class TableSelectionDelegate
{
public:
	virtual ~TableSelectionDelegate() = default;
	// False keeps the selection as it is (the delegate may have changed it).
	virtual bool selectionShouldChange(SelectionTableView *) { return true; }
	// False keeps the row from being selected.
	virtual bool shouldSelectRow(SelectionTableView *, int) { return true; }
};

// A table with one selected row at most, whose selection follows the rules
// of the desktop kit the application was made for:
// - a click on a row asks the delegate (selectionShouldChange, then
//   shouldSelectRow) and selects that row alone; a click below the last row
//   removes the selection;
// - every click sends action() when the button is released, whether or not
//   it hit a row; a double click sends doubleAction();
// - the up and down arrows move the selection (asking the delegate) and then
//   send action() with no clicked row;
// - other keys are left to the parent widget;
// - a right click remembers the clicked row and opens the row menu.
class SelectionTableView : public QTableView
{
	Q_OBJECT

public:
	explicit SelectionTableView(QWidget *parent = nullptr);

	void setSelectionDelegate(TableSelectionDelegate *delegate) { delegate_ = delegate; }
	void setRowMenu(QMenu *menu) { rowMenu_ = menu; }
	QMenu *rowMenu() const { return rowMenu_; }

	// Row and column of the last click, -1 when it hit none (or when the
	// last action came from a key).
	int clickedRow() const { return clickedRow_; }
	int clickedColumn() const { return clickedColumn_; }

	// The selected row, -1 when none.
	int selectedRow() const;
	// Selects the row alone (replacing the selection) without asking.
	void selectRowAlone(int row);
	void deselectAll();

	// Whether the modifier that the kit calls Command is held (Control here).
	static bool commandHeld(Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
	void action();
	void doubleAction();

protected:
	void mousePressEvent(QMouseEvent *event) override;
	void mouseMoveEvent(QMouseEvent *event) override;
	void mouseReleaseEvent(QMouseEvent *event) override;
	void mouseDoubleClickEvent(QMouseEvent *event) override;
	void keyPressEvent(QKeyEvent *event) override;
	void contextMenuEvent(QContextMenuEvent *event) override;

private:
	void clickAt(const QPoint &position);
	bool askToSelect(int row);

	TableSelectionDelegate *delegate_ = nullptr;
	QMenu *rowMenu_ = nullptr;
	int clickedRow_ = -1;
	int clickedColumn_ = -1;
	bool pressed_ = false;
};

} // namespace parvolo::desktop
