/*
 * Builds a CameraProfile from a JSON file and from command-line options, and gives the inquiry
 * path and body for a group. load fills every field, falling back to defaults for missing keys,
 * and throws on unknown modes, authentications or algorithms. apply then changes one field or
 * group per option, creating a group by name where it sets something on it. pathOfGroup and
 * answerBody are read-only helpers over the finished profile.
 */
#include "CameraProfile.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

namespace {

GroupBehaviour::Mode parseMode(const std::string &text, int &status)
{
	if (text == "answer")
		return GroupBehaviour::Mode::Answer;
	if (text == "silent")
		return GroupBehaviour::Mode::Silent;
	if (text == "close")
		return GroupBehaviour::Mode::Close;
	// Example: "status:503" sets status to 503; text after the colon that is not a number makes
	// std::stoi throw.
	if (text.rfind("status:", 0) == 0) {
		status = std::stoi(text.substr(7));
		return GroupBehaviour::Mode::Status;
	}
	throw std::runtime_error("unknown mode " + text);
}

CameraProfile::Auth parseAuth(const std::string &text)
{
	if (text == "none")
		return CameraProfile::Auth::None;
	if (text == "basic")
		return CameraProfile::Auth::Basic;
	if (text == "digest")
		return CameraProfile::Auth::Digest;
	throw std::runtime_error("unknown authentication " + text);
}

// Only the exact words true and false are accepted, not 1, 0 or other cases.
bool parseFlag(const std::string &text)
{
	if (text == "true")
		return true;
	if (text == "false")
		return false;
	throw std::runtime_error("not true or false: " + text);
}

std::string parseAlgorithm(const std::string &text)
{
	if (text != "MD5" && text != "MD5-sess")
		throw std::runtime_error("unknown digest algorithm " + text);
	return text;
}

// "group.Key=Value" -> group, Key, Value
bool splitKeyOption(const std::string &value, std::string &group, std::string &key,
		    std::string *text)
{
	// Example: "camera.Zoom=3" gives group camera, key Zoom, text 3; "a.b=c.d" keeps c.d whole, as
	// '=' is searched after the first dot. Without text, as for --unset, the rest after the dot is
	// the key.
	const size_t dot = value.find('.');
	if (dot == std::string::npos)
		return false;
	group = value.substr(0, dot);
	const size_t equals = value.find('=', dot);
	if (text) {
		if (equals == std::string::npos)
			return false;
		key = value.substr(dot + 1, equals - dot - 1);
		*text = value.substr(equals + 1);
	} else {
		key = value.substr(dot + 1);
	}
	return !group.empty() && !key.empty();
}

} // namespace

CameraProfile CameraProfile::load(const std::string &path)
{
	std::ifstream in(path);
	if (!in)
		throw std::runtime_error("cannot read profile " + path);
	const nlohmann::json json = nlohmann::json::parse(in);

	CameraProfile profile;
	// json.value supplies the default for a missing key but throws a type error when the key holds
	// another JSON type.
	profile.auth = parseAuth(json.value("auth", std::string("none")));
	profile.user = json.value("user", std::string());
	profile.password = json.value("password", std::string());
	profile.charsetUtf8 = json.value("charset_utf8", false);
	profile.digestAlgorithm = parseAlgorithm(json.value("digest_algorithm", std::string("MD5")));
	profile.userhash = json.value("userhash", false);
	profile.delayMs = json.value("delay_ms", 0);
	profile.prefix = json.value("prefix", std::string("var "));
	if (json.contains("groups")) {
		for (const auto &[name, entry] : json.at("groups").items()) {
			GroupBehaviour group;
			if (entry.contains("keys"))
				for (const auto &[key, value] : entry.at("keys").items())
					group.keys[key] = value.get<std::string>();
			group.delayMs = entry.value("delay_ms", 0);
			group.mode = parseMode(entry.value("mode", std::string("answer")), group.status);
			group.body = entry.value("body", std::string());
			// A group named twice in the file keeps only the last entry.
			profile.groups[name] = std::move(group);
		}
	}
	return profile;
}

bool CameraProfile::apply(const std::string &option, const std::string &value)
{
	std::string group, key, text;
	// Setting a key on a group that does not exist yet creates the group with default behaviour.
	if (option == "--set") {
		if (!splitKeyOption(value, group, key, &text))
			return false;
		groups[group].keys[key] = text;
	} else if (option == "--unset") {
		if (!splitKeyOption(value, group, key, nullptr))
			return false;
		groups[group].keys.erase(key);
	} else if (option == "--drop-group") {
		// Dropping a group that is not there does nothing and still counts as understood.
		groups.erase(value);
	} else if (option == "--delay") {
		// "all=ms" or "group=ms"
		const size_t equals = value.find('=');
		if (equals == std::string::npos)
			return false;
		const int ms = std::stoi(value.substr(equals + 1));
		// "all" sets the profile-wide delay, which is added to every group's own delay rather than
		// replacing it.
		if (value.substr(0, equals) == "all")
			delayMs = ms;
		else
			groups[value.substr(0, equals)].delayMs = ms;
	} else if (option == "--mode") {
		// "group=silent|close|answer|status:NNN"; "all=..." for every group
		const size_t equals = value.find('=');
		if (equals == std::string::npos)
			return false;
		const std::string name = value.substr(0, equals);
		// A mode other than status resets the group's status to 200.
		int status = 200;
		const auto mode = parseMode(value.substr(equals + 1), status);
		auto setMode = [&](GroupBehaviour &g) {
			g.mode = mode;
			g.status = status;
		};
		// "all" changes only the groups that exist at this point; groups created by later options
		// keep the defaults.
		if (name == "all") {
			for (auto &[groupName, g] : groups)
				setMode(g);
		} else {
			setMode(groups[name]);
		}
	} else if (option == "--body") {
		// "group=text" (the body of a status answer)
		const size_t equals = value.find('=');
		if (equals == std::string::npos)
			return false;
		groups[value.substr(0, equals)].body = value.substr(equals + 1);
	} else if (option == "--auth") {
		// An unknown value throws from parseAuth instead of returning false.
		auth = parseAuth(value);
	} else if (option == "--user") {
		user = value;
	} else if (option == "--password") {
		password = value;
	} else if (option == "--charset-utf8") {
		charsetUtf8 = parseFlag(value);
	} else if (option == "--digest-algorithm") {
		digestAlgorithm = parseAlgorithm(value);
	} else if (option == "--userhash") {
		userhash = parseFlag(value);
	} else {
		return false;
	}
	return true;
}

std::optional<std::string> pathOfGroup(const std::string &group)
{
	static const std::map<std::string, std::string> paths = {
		{"system", "command/inquiry.cgi"},
		{"camera", "command/inquiry.cgi"},
		{"network", "command/inquiry.cgi"},
		{"stream", "command/inquiry.cgi"},
		{"stream-config", "analytics/inquiry.cgi"},
		{"streaming", "analytics/inquiry.cgi"},
		{"status", "analytics/inquiry.cgi"},
		{"allstatus", "analytics/inquiry.cgi"},
		{"baseband", "analytics/inquiry.cgi"},
		{"codecconfig", "command/inquiry.cgi"},
		{"sysinfo", "command/inquiry.cgi"},
		{"rtspconfig", "command/inquiry.cgi"},
	};
	// Groups not in the table get no path.
	auto it = paths.find(group);
	if (it == paths.end())
		return std::nullopt;
	return it->second;
}

std::string answerBody(const CameraProfile &profile, const GroupBehaviour &group)
{
	std::string body;
	// Example: prefix "var " and key Zoom with value 3 give var Zoom="3" followed by CR LF; keys
	// come in the map's sorted order.
	for (const auto &[key, value] : group.keys)
		body += profile.prefix + key + "=\"" + value + "\"\r\n";
	return body;
}
