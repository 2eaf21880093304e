#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The stored value of one camera slot: 18 fields, copied by value and kept
// in the camera file as one JSON object. Field order is also the order of the
// JSON keys and of CameraData's 18-value constructor.
struct CameraDataSt {
	int64_t No = 0;
	QString ModelName;
	QString CameraName;
	QString IPAddress;
	QString HTTPPort = QStringLiteral("80");
	QString RTSPPort = QStringLiteral("554");
	QString User;
	QString Pasword;
	int64_t CodecNo = 1;
	int64_t IsConfirmed = 1;
	QString SizeFramerate;
	QString Resolution;
	QString MacAddr;
	QString SubnetMask;
	QString DefaultGW;
	QString Status;
	bool IsManual = false;
	std::optional<QString> Audio = QString();

	// The default value of a slot: No given, every other field its default
	// (Audio present and empty).
	static CameraDataSt init(int64_t No);

	// One JSON object (compact). Decoding is strict: the 17 keys other
	// than "Audio" must be there with their JSON type; unknown keys are
	// ignored; a missing or null "Audio" leaves the audio text absent.
	// A failed decoding leaves a description in *error when it is given.
	QByteArray encode() const;
	static std::optional<CameraDataSt> decode(const QByteArray &json, QString *error = nullptr);

	bool operator==(const CameraDataSt &) const = default;
};

// Confirmation states of a record.
enum : int64_t {
	kCameraConfirmed = 0,
	kCameraNotConfirmed = 1,
	kCameraUnknown = 2,
};
