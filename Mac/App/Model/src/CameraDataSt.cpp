/*
 * Makes default slots and converts one slot to and from compact JSON through the shared JSON
 * helpers.
 */
#include <parvolo/model/CameraDataSt.h>

#include "JsonCoding.h"

CameraDataSt CameraDataSt::init(int64_t No)
{
	CameraDataSt value;
	value.No = No;
	return value;
}

QByteArray CameraDataSt::encode() const
{
	// dump() without indent gives the one-line form.
	return QByteArray::fromStdString(parvolo::json::toJson(*this).dump());
}

std::optional<CameraDataSt> CameraDataSt::decode(const QByteArray &json, QString *error)
{
	auto parsed = parvolo::json::parse(json, error);
	if (!parsed)
		return std::nullopt;
	return parvolo::json::fromJson(*parsed, error);
}
