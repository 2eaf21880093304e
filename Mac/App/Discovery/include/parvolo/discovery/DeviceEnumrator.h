#pragma once

#include <parvolo/model/CameraData.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

// The application's side of camera discovery. Making the one enumerator
// opens the discovery library and broadcasts the first inquiry; later
// inquiries are sent with EnumrateDevices_Search (PTZEnumrateDevices.h).
class DeviceEnumrator
{
public:
	// The smallest number of cameras that is refused.
	static constexpr int64_t MAX_DEVS = 112;

	// The one enumerator, made on first use (thread-safe).
	static DeviceEnumrator &shared();

	DeviceEnumrator(const DeviceEnumrator &) = delete;
	DeviceEnumrator &operator=(const DeviceEnumrator &) = delete;

private:
	DeviceEnumrator();
};

// The discovery JSON as decoded: every key is required.
struct EnumSt {
	QString MODEL;
	QString NAME;
	QString MAC;
	QString IP;
	QString GATE;
	QString MASK;
};

struct EnumJsonContainer {
	int64_t COUNT = 0;
	QList<EnumSt> ITEMS;
};

// A discovery that cannot be listed: too many cameras, or another reason.
class EnumError : public std::runtime_error
{
public:
	enum class Kind { tooMuch, unknown };

	static EnumError TooMuch(int64_t count);
	static EnumError Unknown(const QString &text);

	Kind kind() const { return kind_; }
	int64_t count() const { return count_; }

private:
	EnumError(Kind kind, int64_t count, const std::string &text);

	Kind kind_;
	int64_t count_;
};

// A failed call of the library: domain "getDeviceList Failure", the
// library's answer as code.
class EnumratorJsonError : public std::runtime_error
{
public:
	explicit EnumratorJsonError(int code);
	int code() const { return code_; }

private:
	int code_;
};

// Strict decoding of the discovery JSON; throws EnumError::Unknown with the
// reason when a key is missing or has another type.
EnumJsonContainer DecodeEnumJson(const QByteArray &json);

// The discovery JSON as bytes (length call, then the copy). Throws
// EnumratorJsonError.
QByteArray Enumrator_GetDeviceJson();

// The discovered cameras as records (No 0, ports "80" and "554", codec 1,
// not confirmed, 1280×720), sorted by camera name compared by code points
// after canonical normalisation. When MAX_DEVS or more cameras answered, no
// list and their count; on any other failure an empty list and 0.
std::pair<std::optional<QList<CameraDataPtr>>, int64_t> GetDevList();

// The sort of GetDevList, for records made elsewhere.
void SortByCameraName(QList<CameraDataPtr> &records);
