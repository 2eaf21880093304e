#pragma once

#include <parvolo/model/CameraData.h>

#include <QAbstractTableModel>
#include <QList>
#include <QMetaObject>

// The camera slots as table rows. Each column shows one property of a slot
// record and follows every change of it without a reload.
class SlotTableModel : public QAbstractTableModel
{
	Q_OBJECT

public:
	explicit SlotTableModel(QObject *parent = nullptr);

	// Replaces the shown records (the list is watched record by record).
	void setRecords(const QList<CameraDataPtr> &records);
	const QList<CameraDataPtr> &records() const { return records_; }

	// The property a column shows.
	static const char *columnProperty(int column);
	// The width a column needs to show its title and values whole, and
	// the width of all columns side by side.
	static int columnWidth(int column);
	static int columnsWidth();

	int rowCount(const QModelIndex &parent = {}) const override;
	int columnCount(const QModelIndex &parent = {}) const override;
	QVariant data(const QModelIndex &index, int role) const override;
	QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
	void watch(int row);

	QList<CameraDataPtr> records_;
	QList<QMetaObject::Connection> connections_;
};
