#pragma once

#include <parvolo/model/CameraDataSt.h>

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

// JSON helpers shared by the record and the container coders.
namespace parvolo::json {

nlohmann::ordered_json toJson(const CameraDataSt &value);
// Gives nothing and a description in *error when the object does not decode.
std::optional<CameraDataSt> fromJson(const nlohmann::json &object, QString *error = nullptr);

// Pretty form: one member per line, two-space indent, " : " after each key.
std::string pretty(const nlohmann::ordered_json &value);

std::optional<nlohmann::json> parse(const QByteArray &text, QString *error = nullptr);

} // namespace parvolo::json
