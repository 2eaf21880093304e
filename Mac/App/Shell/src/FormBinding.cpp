#include "parvolo/shell/FormBinding.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMetaProperty>

FormBinding::FormBinding(QObject *parent)
	: QObject(parent)
{
}

void FormBinding::bindText(QLineEdit *field, const char *property)
{
	texts_ << Text{ field, property };
	connect(field, &QLineEdit::textEdited, this, [this, field, property](const QString &text) {
		if (record_ && field->text() == text)
			record_->setProperty(property, text);
	});
}

void FormBinding::bindCheck(QAbstractButton *box, const char *property)
{
	checks_ << Check{ box, property };
	connect(box, &QAbstractButton::clicked, this, [this, box, property](bool checked) {
		if (record_)
			record_->setProperty(property, checked ? 1 : 0);
		Q_UNUSED(box);
	});
}

void FormBinding::setRecord(const CameraDataPtr &record)
{
	for (const auto &connection : changed_)
		disconnect(connection);
	changed_.clear();
	record_ = record;
	if (!record_)
		return;

	// Follow every property change of the record; the fields compare before
	// they write, so unrelated changes cost nothing.
	const QMetaObject *meta = record_->metaObject();
	const QMetaMethod refresh = metaObject()->method(metaObject()->indexOfSlot("showAll()"));
	for (const Text &text : texts_) {
		const QMetaProperty property = meta->property(meta->indexOfProperty(text.property));
		if (property.hasNotifySignal())
			changed_ << connect(record_.get(), property.notifySignal(), this, refresh);
	}
	for (const Check &check : checks_) {
		const QMetaProperty property = meta->property(meta->indexOfProperty(check.property));
		if (property.hasNotifySignal())
			changed_ << connect(record_.get(), property.notifySignal(), this, refresh);
	}
	showAll();
}

void FormBinding::showAll()
{
	for (const Text &text : texts_)
		show(text);
	for (const Check &check : checks_)
		show(check);
}

void FormBinding::show(const Text &text)
{
	const QString value = record_ ? record_->property(text.property).toString() : QString();
	if (text.field->text() != value)
		text.field->setText(value);
}

void FormBinding::show(const Check &check)
{
	const bool on = record_ && record_->property(check.property).toInt() == 1;
	if (check.box->isChecked() != on)
		check.box->setChecked(on);
}
