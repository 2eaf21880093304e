/*
 * Keeps line edits and check buttons in step with named properties of a camera record, in both
 * directions. Each bind call adds a Link whose refresh copies the property into its widget, and it
 * connects the widget's user-edit signal so the property is written back. Call setRecord after the
 * bind calls: it drops the old record's notify connections, connects each property's notify signal
 * to its Link's refresh, and then shows every field.
 */
#include "parvolo/shell/FormBinding.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMetaProperty>

#include <functional>

// One field and the property it shows; refresh() is the slot that the
// property's change signal reaches, so only that field is updated.
class FormBinding::Link : public QObject
{
	Q_OBJECT

public:
	Link(const char *property, std::function<void()> show, QObject *parent)
		: QObject(parent), property(property), show_(std::move(show))
	{
	}

	const char *property;

public Q_SLOTS:
	void refresh() { show_(); }

private:
	std::function<void()> show_;
};

FormBinding::FormBinding(QObject *parent)
	: QObject(parent)
{
}

FormBinding::~FormBinding() = default;

void FormBinding::bindText(QLineEdit *field, const char *property)
{
	links_ << new Link(property, [this, field, property]() {
		// With no record the field shows empty text. Comparing first keeps a field that already
		// shows the value from losing its cursor and undo history to setText.
		const QString value = record_ ? record_->property(property).toString() : QString();
		if (field->text() != value)
			field->setText(value);
	}, this);
	// textEdited fires only on user edits, not on setText, so a refresh never writes back into the
	// record.
	connect(field, &QLineEdit::textEdited, this, [this, property](const QString &text) {
		if (record_)
			record_->setProperty(property, text);
	});
}

void FormBinding::bindCheck(QAbstractButton *box, const char *property)
{
	links_ << new Link(property, [this, box, property]() {
		// Only the exact value 1 checks the box; for example, 2 shows it unchecked.
		const bool on = record_ && record_->property(property).toInt() == 1;
		if (box->isChecked() != on)
			box->setChecked(on);
	}, this);
	// clicked, unlike toggled, does not fire for setChecked, so a refresh writes nothing back.
	connect(box, &QAbstractButton::clicked, this, [this, property](bool checked) {
		if (record_)
			record_->setProperty(property, checked ? 1 : 0);
	});
}

void FormBinding::setRecord(const CameraDataPtr &record)
{
	for (const auto &connection : changed_)
		disconnect(connection);
	changed_.clear();
	record_ = record;
	if (record_) {
		const QMetaObject *meta = record_->metaObject();
		// The slot is looked up as a QMetaMethod so that it can be paired with a notify signal
		// that is itself known only as a QMetaMethod.
		const QMetaMethod refresh = Link::staticMetaObject.method(Link::staticMetaObject.indexOfSlot("refresh()"));
		for (Link *link : links_) {
			const QMetaProperty property = meta->property(meta->indexOfProperty(link->property));
			// A property without a notify signal is shown here and in showAll but is not followed
			// afterwards.
			if (property.hasNotifySignal())
				changed_ << connect(record_.get(), property.notifySignal(), link, refresh);
		}
	}
	showAll();
}

void FormBinding::showAll()
{
	for (Link *link : links_)
		link->refresh();
}

#include "FormBinding.moc"
