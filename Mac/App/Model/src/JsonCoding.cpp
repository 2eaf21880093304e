/*
 * Maps a camera slot to and from a JSON object and prints JSON trees in the project's pretty form.
 * toJson writes an ordered object whose keys follow field order and differ from the field names,
 * such as "Number" for No and "Password" for Pasword. fromJson looks keys up by name, so input
 * order does not matter, and refuses the slot when any required key is missing or of another type.
 * parse turns parser exceptions into an empty result plus a message.
 */
#include "JsonCoding.h"

#include <limits>

namespace parvolo::json {

namespace {

std::string utf8(const QString &text)
{
	// QString::toStdString gives UTF-8, and QString::fromStdString reads it back the same way.
	return text.toStdString();
}

// Required members: present and of the right JSON type, else no value.
std::optional<QString> requireString(const nlohmann::json &object, const char *key)
{
	auto it = object.find(key);
	if (it == object.end() || !it->is_string())
		return std::nullopt;
	return QString::fromStdString(it->get<std::string>());
}

std::optional<int64_t> requireInteger(const nlohmann::json &object, const char *key)
{
	auto it = object.find(key);
	if (it == object.end())
		return std::nullopt;
	// The parser keeps non-negative integers as unsigned; those above INT64_MAX are refused rather
	// than wrapped to negative.
	if (it->is_number_unsigned()) {
		uint64_t value = it->get<uint64_t>();
		if (value > uint64_t(std::numeric_limits<int64_t>::max()))
			return std::nullopt;
		return int64_t(value);
	}
	// Negative integers land here; floating values such as 1.5 fail both tests and give no value.
	if (it->is_number_integer())
		return it->get<int64_t>();
	return std::nullopt;
}

std::optional<bool> requireBoolean(const nlohmann::json &object, const char *key)
{
	auto it = object.find(key);
	// Only true and false pass; 1 or "true" does not.
	if (it == object.end() || !it->is_boolean())
		return std::nullopt;
	return it->get<bool>();
}

void writePretty(std::string &out, const nlohmann::ordered_json &value, int depth)
{
	// Members sit one level deeper than the brace: at depth 0 they get two spaces and the closing
	// brace none.
	const std::string indent(size_t(depth + 1) * 2, ' ');
	const std::string closing(size_t(depth) * 2, ' ');
	// Empty objects and arrays fall to dump() below and print as {} and [].
	if (value.is_object() && !value.empty()) {
		out += "{\n";
		bool first = true;
		for (auto it = value.begin(); it != value.end(); ++it) {
			if (!first)
				out += ",\n";
			first = false;
			out += indent;
			// Dumping the key as a JSON string adds its quotes and escapes.
			out += nlohmann::ordered_json(it.key()).dump();
			out += " : ";
			writePretty(out, it.value(), depth + 1);
		}
		out += "\n" + closing + "}";
	} else if (value.is_array() && !value.empty()) {
		out += "[\n";
		bool first = true;
		for (const auto &element : value) {
			if (!first)
				out += ",\n";
			first = false;
			out += indent;
			writePretty(out, element, depth + 1);
		}
		out += "\n" + closing + "]";
	} else {
		out += value.dump();
	}
}

} // namespace

nlohmann::ordered_json toJson(const CameraDataSt &value)
{
	// An ordered object keeps insertion order, so the keys come out in field order.
	nlohmann::ordered_json object = nlohmann::ordered_json::object();
	object["Number"] = value.No;
	object["Model Name"] = utf8(value.ModelName);
	object["Camera Name"] = utf8(value.CameraName);
	object["IP Address"] = utf8(value.IPAddress);
	object["HTTP Port"] = utf8(value.HTTPPort);
	object["RTSP Port"] = utf8(value.RTSPPort);
	object["User"] = utf8(value.User);
	object["Password"] = utf8(value.Pasword);
	object["Codec No"] = value.CodecNo;
	object["Confirmed"] = value.IsConfirmed;
	object["SizeFramerate"] = utf8(value.SizeFramerate);
	object["Resolution"] = utf8(value.Resolution);
	object["MacAddr"] = utf8(value.MacAddr);
	object["SubnetMask"] = utf8(value.SubnetMask);
	object["DefaultGW"] = utf8(value.DefaultGW);
	object["Status"] = utf8(value.Status);
	object["Manual"] = value.IsManual;
	// An absent audio text leaves the key out, rather than writing null.
	if (value.Audio)
		object["Audio"] = utf8(*value.Audio);
	return object;
}

std::optional<CameraDataSt> fromJson(const nlohmann::json &object, QString *error)
{
	auto fail = [error](const QString &text) -> std::optional<CameraDataSt> {
		if (error)
			*error = text;
		return std::nullopt;
	};
	if (!object.is_object())
		return fail(QStringLiteral("a camera item is not a JSON object"));

	auto No = requireInteger(object, "Number");
	auto ModelName = requireString(object, "Model Name");
	auto CameraName = requireString(object, "Camera Name");
	auto IPAddress = requireString(object, "IP Address");
	auto HTTPPort = requireString(object, "HTTP Port");
	auto RTSPPort = requireString(object, "RTSP Port");
	auto User = requireString(object, "User");
	auto Pasword = requireString(object, "Password");
	auto CodecNo = requireInteger(object, "Codec No");
	auto IsConfirmed = requireInteger(object, "Confirmed");
	auto SizeFramerate = requireString(object, "SizeFramerate");
	auto Resolution = requireString(object, "Resolution");
	auto MacAddr = requireString(object, "MacAddr");
	auto SubnetMask = requireString(object, "SubnetMask");
	auto DefaultGW = requireString(object, "DefaultGW");
	auto Status = requireString(object, "Status");
	auto IsManual = requireBoolean(object, "Manual");
	// All lookups run first; the table is then checked in field order, so the error names the
	// first bad key, for example "Number" when both Number and Status are wrong.
	const std::pair<bool, const char *> required[] = {
		{bool(No), "Number"}, {bool(ModelName), "Model Name"}, {bool(CameraName), "Camera Name"},
		{bool(IPAddress), "IP Address"}, {bool(HTTPPort), "HTTP Port"}, {bool(RTSPPort), "RTSP Port"},
		{bool(User), "User"}, {bool(Pasword), "Password"}, {bool(CodecNo), "Codec No"},
		{bool(IsConfirmed), "Confirmed"}, {bool(SizeFramerate), "SizeFramerate"},
		{bool(Resolution), "Resolution"}, {bool(MacAddr), "MacAddr"}, {bool(SubnetMask), "SubnetMask"},
		{bool(DefaultGW), "DefaultGW"}, {bool(Status), "Status"}, {bool(IsManual), "Manual"},
	};
	for (const auto &[found, key] : required) {
		if (!found)
			return fail(QStringLiteral("camera item: key \"%1\" is missing or not of its type")
					    .arg(QLatin1String(key)));
	}

	CameraDataSt value;
	value.No = *No;
	value.ModelName = *ModelName;
	value.CameraName = *CameraName;
	value.IPAddress = *IPAddress;
	value.HTTPPort = *HTTPPort;
	value.RTSPPort = *RTSPPort;
	value.User = *User;
	value.Pasword = *Pasword;
	value.CodecNo = *CodecNo;
	value.IsConfirmed = *IsConfirmed;
	value.SizeFramerate = *SizeFramerate;
	value.Resolution = *Resolution;
	value.MacAddr = *MacAddr;
	value.SubnetMask = *SubnetMask;
	value.DefaultGW = *DefaultGW;
	value.Status = *Status;
	value.IsManual = *IsManual;

	// "Audio" is optional: missing or null leaves it absent; any other
	// type is a decoding failure like for the required keys.
	value.Audio.reset();
	// A default slot starts with audio present and empty, hence the reset before this lookup.
	auto audio = object.find("Audio");
	if (audio != object.end() && !audio->is_null()) {
		if (!audio->is_string())
			return fail(QStringLiteral("camera item: key \"Audio\" is not a string"));
		value.Audio = QString::fromStdString(audio->get<std::string>());
	}
	return value;
}

std::string pretty(const nlohmann::ordered_json &value)
{
	std::string out;
	writePretty(out, value, 0);
	return out;
}

std::optional<nlohmann::json> parse(const QByteArray &text, QString *error)
{
	try {
		// nlohmann reports bad syntax as an exception; only its message is kept.
		return nlohmann::json::parse(text.begin(), text.end());
	} catch (const nlohmann::json::exception &e) {
		if (error)
			*error = QString::fromUtf8(e.what());
		return std::nullopt;
	}
}

} // namespace parvolo::json
