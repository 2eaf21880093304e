#pragma once

#include <parvolo/model/CameraData.h>

#include <QList>
#include <QMetaObject>
#include <QObject>

class QAbstractButton;
class QLineEdit;

// Binds the form's fields to a record's properties by name, both ways:
// a change of a property shows in its field at once, and every change the
// user types is written into the property at once. Text that the program
// puts into a field is not written back.
class FormBinding : public QObject
{
	Q_OBJECT

public:
	explicit FormBinding(QObject *parent = nullptr);
	~FormBinding() override;

	void bindText(QLineEdit *field, const char *property);
	// A check box bound to a check-box state property (1 on, 0 off).
	void bindCheck(QAbstractButton *box, const char *property);

	// The record the fields show; null unbinds them.
	void setRecord(const CameraDataPtr &record);
	const CameraDataPtr &record() const { return record_; }

private:
	class Link;

	void showAll();

	QList<Link *> links_;
	CameraDataPtr record_;
	QList<QMetaObject::Connection> changed_;
};
