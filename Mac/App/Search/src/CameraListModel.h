#pragma once

#include <parvolo/model/CameraData.h>

#include <QAbstractTableModel>
#include <QList>

// The rows of the search window's table: one found camera each, in the
// order of the window's camera list.
class CameraListModel : public QAbstractTableModel {
	Q_OBJECT
public:
	enum Column { NameColumn, AddressColumn, MacColumn, ModelColumn, ColumnCount };

	using QAbstractTableModel::QAbstractTableModel;

	void setCameras(const QList<CameraDataPtr> &cameras);

	int rowCount(const QModelIndex &parent = {}) const override;
	int columnCount(const QModelIndex &parent = {}) const override;
	QVariant data(const QModelIndex &index, int role) const override;
	QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
	QList<CameraDataPtr> _cameras;
};
