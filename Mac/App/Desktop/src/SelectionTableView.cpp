/*
 * Replaces QTableView's mouse and key handling so that selection changes only through askToSelect,
 * which asks the delegate, and selectRowAlone. A left press records the clicked cell and asks to
 * select its row, and the matching release emits action(). The arrows step the selection by one
 * row and emit action() with the clicked cell cleared. pressed_ pairs each release with a left
 * press that this view saw.
 */
#include "parvolo/desktop/SelectionTableView.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace parvolo::desktop {

SelectionTableView::SelectionTableView(QWidget *parent)
	: QTableView(parent)
{
	setSelectionBehavior(QAbstractItemView::SelectRows);
	setSelectionMode(QAbstractItemView::SingleSelection);
	setEditTriggers(QAbstractItemView::NoEditTriggers);
	// Tab does not move between cells, so it can move the focus out of the table.
	setTabKeyNavigation(false);
	setContextMenuPolicy(Qt::DefaultContextMenu);
}

int SelectionTableView::selectedRow() const
{
	if (!selectionModel())
		return -1;
	const QModelIndexList rows = selectionModel()->selectedRows();
	// Single selection leaves at most one selected row, so the first entry is the answer.
	return rows.isEmpty() ? -1 : rows.first().row();
}

void SelectionTableView::selectRowAlone(int row)
{
	// Out-of-range rows, and a view without a model, are ignored without effect.
	if (!model() || !selectionModel() || row < 0 || row >= model()->rowCount())
		return;
	const QModelIndex index = model()->index(row, 0);
	selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void SelectionTableView::deselectAll()
{
	if (selectionModel())
		selectionModel()->clearSelection();
}

bool SelectionTableView::commandHeld(Qt::KeyboardModifiers modifiers)
{
	return modifiers.testFlag(Qt::ControlModifier);
}

bool SelectionTableView::askToSelect(int row)
{
	// The delegate is asked even for a click below the last row (row -1); refusing keeps the old
	// selection.
	if (delegate_ && !delegate_->selectionShouldChange(this))
		return false;
	if (row < 0) {
		deselectAll();
		return true;
	}
	if (delegate_ && !delegate_->shouldSelectRow(this, row))
		return false;
	selectRowAlone(row);
	return true;
}

void SelectionTableView::clickAt(const QPoint &position)
{
	clickedRow_ = rowAt(position.y());
	clickedColumn_ = columnAt(position.x());
}

void SelectionTableView::mousePressEvent(QMouseEvent *event)
{
	setFocus(Qt::MouseFocusReason);
	clickAt(event->position().toPoint());
	event->accept();
	// Every button records the clicked cell, but only the left one selects, so a right press
	// leaves the selection to the menu.
	if (event->button() != Qt::LeftButton)
		return;
	pressed_ = true;
	askToSelect(clickedRow_);
}

void SelectionTableView::mouseMoveEvent(QMouseEvent *event)
{
	// No drag selection: one row at a time.
	event->accept();
}

void SelectionTableView::mouseReleaseEvent(QMouseEvent *event)
{
	event->accept();
	// Qt delivers a double click as press, release, double click, release. mouseDoubleClickEvent
	// does not set pressed_, so the last release sends no second action().
	if (event->button() != Qt::LeftButton || !pressed_)
		return;
	pressed_ = false;
	Q_EMIT action();
}

void SelectionTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
	clickAt(event->position().toPoint());
	event->accept();
	if (event->button() == Qt::LeftButton)
		Q_EMIT doubleAction();
}

void SelectionTableView::keyPressEvent(QKeyEvent *event)
{
	const int key = event->key();
	// Ignored keys pass on to the parent widget; Up and Down are ignored as well when the model is
	// empty.
	if ((key != Qt::Key_Up && key != Qt::Key_Down) || !model() || model()->rowCount() == 0) {
		event->ignore();
		return;
	}
	event->accept();
	const int rows = model()->rowCount();
	const int current = selectedRow();
	int row;
	// With 5 rows and nothing selected, Down picks row 0 and Up picks row 4. From row 4, Down
	// clamps to 4, so the delegate is not asked, yet action() is still sent.
	if (current < 0)
		row = key == Qt::Key_Down ? 0 : rows - 1;
	else
		row = std::clamp(current + (key == Qt::Key_Down ? 1 : -1), 0, rows - 1);
	if (row != current)
		askToSelect(row);
	clickedRow_ = -1;
	clickedColumn_ = -1;
	Q_EMIT action();
}

void SelectionTableView::contextMenuEvent(QContextMenuEvent *event)
{
	event->accept();
	if (!rowMenu_)
		return;
	// Records the row under the pointer before the menu opens and leaves the selection unchanged.
	clickAt(event->pos());
	rowMenu_->exec(event->globalPos());
}

} // namespace parvolo::desktop
