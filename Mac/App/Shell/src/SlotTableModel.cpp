#include "parvolo/shell/SlotTableModel.h"

namespace {

struct Column {
	const char *property;
	const char *title;
	void (CameraData::*changed)();
};

const Column kColumns[] = {
	{ "No", "No.", &CameraData::NoChanged },
	{ "CameraName", "Camera Name", &CameraData::CameraNameChanged },
	{ "IPAddress", "IP Address", &CameraData::IPAddressChanged },
	{ "Resolution", "Output", &CameraData::ResolutionChanged },
	{ "SizeFramerate", "Video", &CameraData::SizeFramerateChanged },
	{ "Status", "Status", &CameraData::StatusChanged },
	{ "Audio", "Audio", &CameraData::AudioChanged },
};

constexpr int kColumnCount = int(std::size(kColumns));

} // namespace

SlotTableModel::SlotTableModel(QObject *parent)
	: QAbstractTableModel(parent)
{
}

const char *SlotTableModel::columnProperty(int column)
{
	return column >= 0 && column < kColumnCount ? kColumns[column].property : nullptr;
}

void SlotTableModel::setRecords(const QList<CameraDataPtr> &records)
{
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
	if (!index.isValid() || index.row() >= records_.size() || !records_[index.row()])
		return {};
	if (role == Qt::DisplayRole)
		return records_[index.row()]->property(kColumns[index.column()].property);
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
