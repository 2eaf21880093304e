/*
 * Draws a table in the dark look: a flat header that fills each section and underlines the whole
 * strip, a delegate that draws only cell content, and the selection as an inset box painted behind
 * the cells. The table's palette makes the style's own highlight transparent, so that box is the
 * only visible selection. Header clicks and double-clicks are forwarded as the table's own
 * signals. With wheel scrolling turned off, the table swallows the event rather than passing it
 * on.
 */
#include "parvolo/controls/CustomTableView.h"

#include "parvolo/controls/Theme.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>

namespace {

// Cells draw their content only: the selection is the row's box, painted
// by the table behind them, and the focus frame is left out.
class CellDelegate : public QStyledItemDelegate {
public:
	using QStyledItemDelegate::QStyledItemDelegate;

	void paint(QPainter *painter, const QStyleOptionViewItem &option,
		   const QModelIndex &index) const override
	{
		QStyleOptionViewItem plain(option);
		// Clearing these flags keeps the style from drawing its highlight or focus frame over the
		// box that CustomTableView::paintEvent has already painted.
		plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
		plain.palette.setColor(QPalette::Text, Theme::FieldText());
		// Cell text lines up with the header titles.
		plain.rect.adjust(int(Theme::HeaderTitleIndent) - 3, 0, 0, 0);
		QStyledItemDelegate::paint(painter, plain, index);
	}
};

} // namespace

CustomTableViewHeader::CustomTableViewHeader(Qt::Orientation orientation, QWidget *parent)
	: QHeaderView(orientation, parent)
{
	setHighlightSections(false);
	// Needed for sectionClicked to be emitted, which the table re-emits as headerClicked.
	setSectionsClickable(true);
	setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
	setMinimumHeight(28);
}

void CustomTableViewHeader::paintSection(QPainter *painter, const QRect &rect,
					 int logicalIndex) const
{
	if (!rect.isValid())
		return;
	painter->save();
	const QRect area = rect.adjusted(-1, -10, 0, 10);
	// The fill rectangle reaches past the section, but this clip trims every later drawing to the
	// section itself.
	painter->setClipRect(rect);
	painter->fillRect(area, Theme::HeaderBackground());

	QFont font = painter->font();
	font.setPixelSize(Theme::HeaderFontPixelSize);
	painter->setFont(font);
	painter->setPen(Theme::HeaderTitle());
	// Without a model the title is empty, and the section still gets its background.
	const QString title = model() ? model()->headerData(logicalIndex, orientation(),
							   Qt::DisplayRole).toString()
				      : QString();
	const QRect textArea = rect.adjusted(int(Theme::HeaderTitleIndent), 0, 0, 0);
	painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, title);
	painter->restore();
}

void CustomTableViewHeader::paintEvent(QPaintEvent *event)
{
	QHeaderView::paintEvent(event);
	// Drawn after the base paint, so the underline lies over every section; it spans the viewport,
	// inset by TableEdgeInset at both ends.
	QPainter painter(viewport());
	DrawEdgeLine(painter, Theme::EdgeLine(), Theme::EdgeLineThickness,
		     Theme::TableEdgeInset, viewport()->rect());
}

CustomTableView::CustomTableView(QWidget *parent)
	: SelectionTableView(parent)
{
	auto *header = new CustomTableViewHeader(Qt::Horizontal, this);
	setHorizontalHeader(header);
	horizontalHeader()->setStretchLastSection(true);
	verticalHeader()->hide();
	verticalHeader()->setDefaultSectionSize(26);
	setItemDelegate(new CellDelegate(this));

	setShowGrid(false);
	setFrameShape(QFrame::NoFrame);
	setWordWrap(false);
	setAttribute(Qt::WA_MacShowFocusRect, false);

	QPalette palette = this->palette();
	palette.setColor(QPalette::Base, Theme::Clear());
	palette.setColor(QPalette::Disabled, QPalette::Base, Theme::Clear());
	palette.setColor(QPalette::Text, Theme::FieldText());
	// The style's own row highlight stays invisible: the selection is the
	// box painted behind the cells.
	for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
		palette.setColor(group, QPalette::Highlight, Theme::Clear());
		palette.setColor(group, QPalette::HighlightedText, Theme::FieldText());
	}
	setPalette(palette);

	connect(header, &QHeaderView::sectionClicked, this,
		&CustomTableView::headerClicked);
	connect(header, &QHeaderView::sectionDoubleClicked, this,
		&CustomTableView::headerDoubleClicked);
}

// Full row height, inset SelectionInset from both sides of the viewport; e.g. an inset of 4 on a
// 400 px viewport gives x 4 to 395, width 392.
QRect CustomTableView::selectionRect(int row) const
{
	const int top = rowViewportPosition(row);
	const int inset = int(Theme::SelectionInset);
	return QRect(inset, top, viewport()->width() - 2 * inset, rowHeight(row));
}

void CustomTableView::paintEvent(QPaintEvent *event)
{
	// Boxes go down before the base paint so cell text is drawn over them; with NoSelection or no
	// selection model, nothing is boxed.
	if (selectionMode() != QAbstractItemView::NoSelection && selectionModel()) {
		QPainter painter(viewport());
		for (const QModelIndex &index : selectionModel()->selectedRows()) {
			const QRect box = selectionRect(index.row());
			if (!box.intersects(event->rect()))
				continue;
			painter.fillRect(box, Theme::SelectionFill());
			painter.setPen(QPen(Theme::SelectionOutline(), 1.0));
			painter.setBrush(Qt::NoBrush);
			// Shrunk by one because a 1 px pen on a QRect also covers the pixel just past the
			// right and bottom edges; this keeps the outline on the box's own edge pixels.
			painter.drawRect(box.adjusted(0, 0, -1, -1));
		}
	}

	SelectionTableView::paintEvent(event);

	QPainter painter(viewport());
	DrawEdgeLine(painter, Theme::EdgeLine(), Theme::EdgeLineThickness,
		     Theme::TableEdgeInset, viewport()->rect());
}

void CustomTableView::wheelEvent(QWheelEvent *event)
{
	// When turned off, the event is accepted without scrolling, so it does not reach the parent
	// either.
	if (_wheelEnabled) {
		SelectionTableView::wheelEvent(event);
		return;
	}
	event->accept();
}
