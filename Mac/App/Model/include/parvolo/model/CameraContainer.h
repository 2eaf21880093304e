#pragma once

#include <parvolo/model/CameraDataSt.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// Root of the camera file's JSON: "VERSION", "COUNT", "ITEMS".
struct CameraContainer {
	int64_t VERSION = 1;
	int64_t COUNT = 0;
	QList<CameraDataSt> ITEMS;

	// Pretty-printed UTF-8 JSON (one member per line, two-space indent,
	// " : " between key and value), keys in field order.
	QByteArray encode() const;

	// Strict decoding: all three keys are required, every item must decode.
	// VERSION and COUNT are taken as found and not checked against ITEMS.
	// A failed decoding leaves a description in *error when it is given.
	static std::optional<CameraContainer> decode(const QByteArray &json, QString *error = nullptr);

	// A text rendering of every field of every item, for the log. Passwords
	// are masked: they must never reach a log line.
	QString describe() const;

	bool operator==(const CameraContainer &) const = default;
};

// The masked form of a password for logs and output: empty stays empty,
// anything else becomes "********" (its length is not shown either).
QString MaskedPassword(const QString &password);

// Text rendering of one stored value, password masked.
QString DescribeCameraDataSt(const CameraDataSt &value);
