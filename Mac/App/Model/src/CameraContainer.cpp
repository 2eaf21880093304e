/*
 * Reads and writes the whole camera list as one JSON object with VERSION, COUNT and ITEMS, and
 * renders it as log text. encode builds an ordered tree so those keys keep that order and each
 * item keeps field order, then prints it in the pretty form. decode parses the text, checks the
 * three keys and their types, and decodes every item through the shared record decoder. describe
 * and DescribeCameraDataSt give a single-line text with passwords masked.
 */
#include <parvolo/model/CameraContainer.h>

#include "JsonCoding.h"

QByteArray CameraContainer::encode() const
{
	nlohmann::ordered_json root = nlohmann::ordered_json::object();
	root["VERSION"] = VERSION;
	root["COUNT"] = COUNT;
	nlohmann::ordered_json items = nlohmann::ordered_json::array();
	for (const CameraDataSt &item : ITEMS)
		items.push_back(parvolo::json::toJson(item));
	root["ITEMS"] = std::move(items);
	return QByteArray::fromStdString(parvolo::json::pretty(root));
}

std::optional<CameraContainer> CameraContainer::decode(const QByteArray &json, QString *error)
{
	auto fail = [error](const QString &text) -> std::optional<CameraContainer> {
		if (error)
			*error = text;
		return std::nullopt;
	};
	// A parse failure has already left the parser's message in *error.
	auto parsed = parvolo::json::parse(json, error);
	if (!parsed)
		return std::nullopt;
	if (!parsed->is_object())
		return fail(QStringLiteral("the camera list is not a JSON object"));

	const auto &root = *parsed;
	auto version = root.find("VERSION");
	auto count = root.find("COUNT");
	auto items = root.find("ITEMS");
	if (version == root.end() || count == root.end() || items == root.end())
		return fail(QStringLiteral("the camera list lacks VERSION, COUNT or ITEMS"));
	// Same integer rule as the record: a signed 64-bit JSON integer.
	auto integer = [](const nlohmann::json &v) -> std::optional<int64_t> {
		// Non-negative JSON integers are stored unsigned; 9223372036854775808 exceeds INT64_MAX
		// and is refused, and fractions such as 1.5 match neither test.
		if (v.is_number_unsigned()) {
			if (v.get<uint64_t>() > uint64_t(INT64_MAX))
				return std::nullopt;
			return int64_t(v.get<uint64_t>());
		}
		if (v.is_number_integer())
			return v.get<int64_t>();
		return std::nullopt;
	};
	auto versionValue = integer(*version);
	auto countValue = integer(*count);
	if (!versionValue || !countValue || !items->is_array())
		return fail(QStringLiteral("VERSION, COUNT or ITEMS of the camera list is not of its type"));

	CameraContainer container;
	container.VERSION = *versionValue;
	// COUNT is kept as found and is not compared with the number of items.
	container.COUNT = *countValue;
	for (const auto &item : *items) {
		// The first item that fails stops decoding; its error text, such as a missing key, is what
		// the caller sees.
		auto value = parvolo::json::fromJson(item, error);
		if (!value)
			return std::nullopt;
		container.ITEMS.append(*value);
	}
	return container;
}

QString MaskedPassword(const QString &password)
{
	// Any non-empty password becomes eight asterisks whatever its length; an empty one stays
	// empty, so the text still shows whether a password is set.
	return password.isEmpty() ? QString() : QStringLiteral("********");
}

QString DescribeCameraDataSt(const CameraDataSt &v)
{
	// Built by concatenation: a field holding "%1" must stay as it is.
	auto text = [](const QString &value) { return u'"' + value + u'"'; };
	QStringList fields;
	fields << QStringLiteral("No: ") + QString::number(v.No)
	       << QStringLiteral("ModelName: ") + text(v.ModelName)
	       << QStringLiteral("CameraName: ") + text(v.CameraName)
	       << QStringLiteral("IPAddress: ") + text(v.IPAddress)
	       << QStringLiteral("HTTPPort: ") + text(v.HTTPPort)
	       << QStringLiteral("RTSPPort: ") + text(v.RTSPPort)
	       << QStringLiteral("User: ") + text(v.User)
	       << QStringLiteral("Pasword: ") + text(MaskedPassword(v.Pasword))
	       << QStringLiteral("CodecNo: ") + QString::number(v.CodecNo)
	       << QStringLiteral("IsConfirmed: ") + QString::number(v.IsConfirmed)
	       << QStringLiteral("SizeFramerate: ") + text(v.SizeFramerate)
	       << QStringLiteral("Resolution: ") + text(v.Resolution)
	       << QStringLiteral("MacAddr: ") + text(v.MacAddr)
	       << QStringLiteral("SubnetMask: ") + text(v.SubnetMask)
	       << QStringLiteral("DefaultGW: ") + text(v.DefaultGW)
	       << QStringLiteral("Status: ") + text(v.Status)
	       << QStringLiteral("IsManual: ") + (v.IsManual ? QStringLiteral("true") : QStringLiteral("false"))
	       << QStringLiteral("Audio: ") + (v.Audio ? text(*v.Audio) : QStringLiteral("nil"));
	// An absent audio text prints as nil, unquoted, to tell it apart from the empty text "".
	return QStringLiteral("CameraDataSt(") + fields.join(QStringLiteral(", ")) + u')';
}

QString CameraContainer::describe() const
{
	QStringList items;
	for (const CameraDataSt &item : ITEMS)
		items << DescribeCameraDataSt(item);
	return QStringLiteral("CameraContainer(VERSION: ") + QString::number(VERSION) + QStringLiteral(", COUNT: ") +
	       QString::number(COUNT) + QStringLiteral(", ITEMS: [") + items.join(QStringLiteral(", ")) + QStringLiteral("])");
}
