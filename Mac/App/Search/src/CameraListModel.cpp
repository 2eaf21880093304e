/*
 * Presents a list of shared camera pointers as a read-only four-column table. setCameras replaces
 * the whole list inside a model reset. data answers only the display role, with the name, address,
 * MAC or model of the row's camera.
 */
#include "CameraListModel.h"

void CameraListModel::setCameras(const QList<CameraDataPtr> &cameras)
{
	// The reset tells attached views that every row changed, so they drop their rows and their
	// selection.
	beginResetModel();
	_cameras = cameras;
	endResetModel();
}

int CameraListModel::rowCount(const QModelIndex &parent) const
{
	// The table is flat: a valid parent has no children.
	return parent.isValid() ? 0 : int(_cameras.size());
}

int CameraListModel::columnCount(const QModelIndex &parent) const
{
	return parent.isValid() ? 0 : ColumnCount;
}

QVariant CameraListModel::data(const QModelIndex &index, int role) const
{
	// The row check keeps an index that outlived a shorter list from reaching past the end.
	if (role != Qt::DisplayRole || !index.isValid() || index.row() >= _cameras.size())
		return {};
	const CameraData &camera = *_cameras.at(index.row());
	switch (index.column()) {
	case NameColumn:
		return camera.CameraName();
	case AddressColumn:
		return camera.IPAddress();
	case MacColumn:
		return camera.MacAddr();
	case ModelColumn:
		return camera.ModelName();
	default:
		return {};
	}
}

QVariant CameraListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
	if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
		return {};
	switch (section) {
	case NameColumn:
		return tr("Camera Name");
	case AddressColumn:
		return tr("IP Address");
	case MacColumn:
		return tr("MAC Address");
	case ModelColumn:
		return tr("Model");
	default:
		return {};
	}
}
