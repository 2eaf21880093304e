/*
 * Shows a list of camera records as a flat Qt table. One static array defines the columns, giving
 * each column's record property, header title, change signal and pixel width. setRecords resets
 * the model and calls watch for every row, which connects each column's change signal to a lambda
 * that emits dataChanged for that one cell. data reads a cell through the Qt property system using
 * the column's property name. The static width helpers let a view size its columns before any
 * model exists.
 */
#include "parvolo/shell/SlotTableModel.h"

namespace {

struct Column {
	const char *property;
	const char *title;
	// Pointer to the CameraData signal that announces a change of this column's property; watch
	// connects it once per record.
	void (CameraData::*changed)();
	int width;
};

const Column kColumns[] = {
	{ "No", "No.", &CameraData::NoChanged, 44 },
	{ "CameraName", "Camera Name", &CameraData::CameraNameChanged, 150 },
	{ "IPAddress", "IP Address", &CameraData::IPAddressChanged, 116 },
	{ "Resolution", "Output", &CameraData::ResolutionChanged, 90 },
	{ "SizeFramerate", "Video", &CameraData::SizeFramerateChanged, 150 },
	{ "Status", "Status", &CameraData::StatusChanged, 140 },
	{ "Audio", "Audio", &CameraData::AudioChanged, 80 },
};

// Derived from the array, so adding an entry to kColumns updates every bounds check below.
constexpr int kColumnCount = int(std::size(kColumns));

} // namespace

SlotTableModel::SlotTableModel(QObject *parent)
	: QAbstractTableModel(parent)
{
}

const char *SlotTableModel::columnProperty(int column)
{
	// An out-of-range column gives nullptr instead of reading past the array.
	return column >= 0 && column < kColumnCount ? kColumns[column].property : nullptr;
}

int SlotTableModel::columnWidth(int column)
{
	return column >= 0 && column < kColumnCount ? kColumns[column].width : 0;
}

int SlotTableModel::columnsWidth()
{
	// With the current widths the total is 44+150+116+90+150+140+80 = 770 pixels.
	int total = 0;
	for (const Column &column : kColumns)
		total += column.width;
	return total;
}

void SlotTableModel::setRecords(const QList<CameraDataPtr> &records)
{
	// The old connections are dropped inside the reset, so a previous record can no longer emit
	// dataChanged for a row that now holds another record.
	beginResetModel();
	for (const auto &connection : connections_)
		disconnect(connection);
	connections_.clear();
	records_ = records;
	for (int row = 0; row < records_.size(); ++row)
		watch(row);
	endResetModel();
}

void SlotTableModel::watch(int row)
{
	CameraData *record = records_[row].get();
	if (!record)
		return;
	for (int column = 0; column < kColumnCount; ++column) {
		connections_ << connect(record, kColumns[column].changed, this, [this, record, column]() {
			// The lambda searches for the record by pointer instead of keeping its row number, so
			// a record listed in two rows repaints both.
			for (int r = 0; r < records_.size(); ++r) {
				if (records_[r].get() == record) {
					const QModelIndex cell = index(r, column);
					Q_EMIT dataChanged(cell, cell, { Qt::DisplayRole });
				}
			}
		});
	}
}

int SlotTableModel::rowCount(const QModelIndex &parent) const
{
	return parent.isValid() ? 0 : int(records_.size());
}

int SlotTableModel::columnCount(const QModelIndex &parent) const
{
	return parent.isValid() ? 0 : kColumnCount;
}

QVariant SlotTableModel::data(const QModelIndex &index, int role) const
{
	// A null record in the list shows as an empty row instead of being dereferenced.
	if (!index.isValid() || index.row() >= records_.size() || !records_[index.row()])
		return {};
	if (role == Qt::DisplayRole)
		return records_[index.row()]->property(kColumns[index.column()].property);
	// Only the "No" column is centred; every other column keeps the view's default alignment.
	if (role == Qt::TextAlignmentRole && index.column() == 0)
		return int(Qt::AlignCenter);
	return {};
}

QVariant SlotTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
	if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumnCount)
		return QString::fromLatin1(kColumns[section].title);
	return {};
}
