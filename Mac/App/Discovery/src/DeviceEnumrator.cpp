/*
 * Reads the discovery library's device list as JSON, decodes it strictly into EnumSt items, turns
 * each into a CameraData record with fixed defaults and sorts the records by name. The JSON is
 * fetched with a two-call protocol: one call for the length, then a copy into a buffer of that
 * size, retried when the text has grown. DeviceEnumrator::shared() builds a single instance whose
 * constructor opens the library and starts a search, so it has to run before GetDevList can find
 * devices. GetDevList turns every failure into a return value: a count at or above MAX_DEVS gives
 * no list and that count, and any other error is logged and gives an empty list with 0.
 */
#include <parvolo/discovery/DeviceEnumrator.h>

#include <parvolo/model/AppLog.h>

#include <PTZEnumrateDevices.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// A copy that found the JSON grown since the length call is tried again,
// a few times at most.
constexpr int kMaxFetchAttempts = 3;

QString requiredString(const QJsonObject &object, const char *key)
{
	// Throws EnumError::Unknown when the key is absent or its value is not a string; a number is
	// not converted, so "NAME":3 is refused.
	const QJsonValue value = object.value(QLatin1String(key));
	if (!value.isString())
		throw EnumError::Unknown(QStringLiteral("The key \"%1\" is missing or not a string.")
						 .arg(QLatin1String(key)));
	return value.toString();
}

int64_t requiredInteger(const QJsonObject &object, const char *key)
{
	const QJsonValue value = object.value(QLatin1String(key));
	// The NaN default makes a missing key fail the integer test below as well.
	const double number = value.toDouble(std::nan(""));
	// Rejects fractions (1.5 gives floor 1, which differs from 1.5) and magnitudes above 9e15.
	// That keeps the value inside the range where a double holds every integer exactly (up to
	// 2^53, about 9.007e15) before the cast.
	if (!value.isDouble() || number != std::floor(number) || std::abs(number) > 9.0e15)
		throw EnumError::Unknown(QStringLiteral("The key \"%1\" is missing or not an integer.")
						 .arg(QLatin1String(key)));
	return int64_t(number);
}

CameraDataPtr recordOf(const EnumSt &item)
{
	// Only model, name, IP, MAC, mask and gateway come from the device. The rest are fixed: number
	// 0, HTTP "80", RTSP "554", codec 1, confirmed 1, resolution 1280×720, not manual, and the
	// remaining strings empty. Mask is passed before gateway, following the constructor's order.
	return std::make_shared<CameraData>(0, item.MODEL, item.NAME, item.IP, QStringLiteral("80"),
					    QStringLiteral("554"), QString(), QString(), 1, 1, QString(),
					    QStringLiteral("1280\u00D7720"), item.MAC, item.MASK, item.GATE,
					    QString(), false, QString());
}

} // namespace

DeviceEnumrator &DeviceEnumrator::shared()
{
	// A function-local static is built once, on the first call, and C++11 makes that
	// initialisation thread-safe.
	static DeviceEnumrator instance;
	return instance;
}

DeviceEnumrator::DeviceEnumrator()
{
	// The open and search results are not checked here.
	EnumrateDevices_Open();
	EnumrateDevices_Search();
}

EnumError::EnumError(Kind kind, int64_t count, const std::string &text)
	: std::runtime_error(text), kind_(kind), count_(count)
{
}

EnumError EnumError::TooMuch(int64_t count)
{
	// The count travels with the error so GetDevList can hand it back; the message reads like
	// "tooMuch(112)".
	return EnumError(Kind::tooMuch, count, "tooMuch(" + std::to_string(count) + ")");
}

EnumError EnumError::Unknown(const QString &text)
{
	return EnumError(Kind::unknown, 0, text.toStdString());
}

EnumratorJsonError::EnumratorJsonError(int code)
	: std::runtime_error("The operation couldn't be completed. (getDeviceList Failure error " +
			     std::to_string(code) + ".)"),
	  code_(code)
{
}

EnumJsonContainer DecodeEnumJson(const QByteArray &json)
{
	QJsonParseError error {};
	const QJsonDocument document = QJsonDocument::fromJson(json, &error);
	// Parse errors are checked before the root type, so "" and "[]" both end in
	// EnumError::Unknown.
	if (error.error != QJsonParseError::NoError)
		throw EnumError::Unknown(QStringLiteral("The data couldn't be read: %1").arg(error.errorString()));
	if (!document.isObject())
		throw EnumError::Unknown(QStringLiteral("The data couldn't be read: no JSON object."));

	const QJsonObject root = document.object();
	EnumJsonContainer container;
	// COUNT is kept as given and never compared with the number of ITEMS; keys other than the six
	// per item are ignored.
	container.COUNT = requiredInteger(root, "COUNT");
	const QJsonValue items = root.value(QLatin1String("ITEMS"));
	if (!items.isArray())
		throw EnumError::Unknown(QStringLiteral("The key \"ITEMS\" is missing or not an array."));
	for (const QJsonValue &value : items.toArray()) {
		// One bad item fails the whole decode, so a partial list is never returned.
		if (!value.isObject())
			throw EnumError::Unknown(QStringLiteral("An item is not an object."));
		const QJsonObject item = value.toObject();
		container.ITEMS.append(EnumSt {
			requiredString(item, "MODEL"), requiredString(item, "NAME"), requiredString(item, "MAC"),
			requiredString(item, "IP"), requiredString(item, "GATE"), requiredString(item, "MASK") });
	}
	return container;
}

QByteArray Enumrator_GetDeviceJson()
{
	size_t length = 0;
	// A null buffer asks only for the length; a non-zero answer is thrown with its code.
	int32_t answer = EnumrateDevices_GetDeviceJson(nullptr, &length);
	if (answer != 0)
		throw EnumratorJsonError(answer);
	LogInfo(QStringLiteral("getDeviceList data len = ") + QString::number(length), __builtin_FILE(),
		__builtin_LINE(), "Enumrator_GetDeviceJson()");

	for (int attempt = 0; attempt < kMaxFetchAttempts; ++attempt) {
		QByteArray buffer(qsizetype(length), Qt::Uninitialized);
		// On input, copied is the buffer's capacity; on output, it is the length the library needs
		// or has copied.
		size_t copied = size_t(buffer.size());
		char none = 0;
		// An empty buffer has no usable data pointer, so a local char stands in and a non-null
		// address is always passed.
		answer = EnumrateDevices_GetDeviceJson(buffer.isEmpty() ? &none : buffer.data(), &copied);
		if (answer != 0)
			throw EnumratorJsonError(answer);
		// Another caller may have taken the text in between and a larger
		// one been built: the library then copied nothing.
		if (copied <= size_t(buffer.size())) {
			buffer.truncate(qsizetype(copied));
			return buffer;
		}
		// For example, if 500 bytes were offered and the text now needs 620, the next attempt
		// allocates 620. After kMaxFetchAttempts rounds without a fit, the fetch gives up with
		// ENUMRATE_DEVICES_FAILURE.
		length = copied;
	}
	throw EnumratorJsonError(ENUMRATE_DEVICES_FAILURE);
}

void SortByCameraName(QList<CameraDataPtr> &records)
{
	// Code points of the canonically composed names: not locale-aware, so
	// upper case comes before lower case.
	QList<std::pair<QList<uint>, CameraDataPtr>> keyed;
	// Each key is computed once per record instead of on every comparison.
	keyed.reserve(records.size());
	for (const CameraDataPtr &record : records)
		keyed.append({ record->CameraName().normalized(QString::NormalizationForm_C).toUcs4(), record });
	// The sort is stable, so names with equal keys (a composed and a decomposed é) keep their
	// input order.
	std::stable_sort(keyed.begin(), keyed.end(),
			 [](const auto &a, const auto &b) { return a.first < b.first; });
	for (qsizetype i = 0; i < records.size(); ++i)
		records[i] = keyed[i].second;
}

std::pair<std::optional<QList<CameraDataPtr>>, int64_t> GetDevList()
{
	try {
		const EnumJsonContainer container = DecodeEnumJson(Enumrator_GetDeviceJson());
		// The limit is checked against COUNT, not the number of decoded items.
		if (container.COUNT >= DeviceEnumrator::MAX_DEVS)
			throw EnumError::TooMuch(container.COUNT);

		QList<CameraDataPtr> records;
		for (const EnumSt &item : container.ITEMS)
			records.append(recordOf(item));
		SortByCameraName(records);
		return { records, 0 };
	} catch (const EnumError &error) {
		if (error.kind() == EnumError::Kind::tooMuch) {
			LogDanger(QString::number(error.count()), __builtin_FILE(), __builtin_LINE(), "GetDevList()");
			// Only this path returns no list; the caller reads the count from the second member.
			return { std::nullopt, error.count() };
		}
		LogDanger(QString::fromStdString(error.what()), __builtin_FILE(), __builtin_LINE(), "GetDevList()");
	} catch (const std::exception &error) {
		LogDanger(QString::fromStdString(error.what()), __builtin_FILE(), __builtin_LINE(), "GetDevList()");
	}
	// Decoding and fetch errors end here after logging, so an empty list can mean either no
	// devices or a failure.
	return { QList<CameraDataPtr>(), 0 };
}
