/*
 * Turns reply arguments into discovery datagrams. parseReply splits an argument at its first colon
 * and hands the rest to fromFields ("camera"), fromHex ("raw") or generatedCameras ("cameras").
 * fromFields and generatedCameras build their datagrams through cameraReply, while fromHex gives
 * the bytes as they are. Any failure in a helper comes back as nullopt, and parseReply passes it
 * on rather than a partial result.
 */
#include "ReplyScript.h"

#include <cstdio>
#include <cstdlib>

namespace {

int hexDigit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

std::optional<std::string> unescape(const std::string &text)
{
	std::string out;
	for (size_t i = 0; i < text.size(); ++i) {
		// An escape needs "x" and two more characters after the backslash: "A\x41" gives "AA", a
		// trailing "\x4" is copied as it stands, and "\xZZ" fails the whole text.
		if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
			int high = hexDigit(text[i + 2]), low = hexDigit(text[i + 3]);
			if (high < 0 || low < 0)
				return std::nullopt;
			out.push_back(char(high * 16 + low));
			// Together with the loop's ++i, this moves past all four characters of the escape.
			i += 3;
		} else {
			out.push_back(text[i]);
		}
	}
	return out;
}

std::optional<Datagram> fromHex(const std::string &hex)
{
	// An odd count cannot pair into bytes: "abc" gives nothing, while "" gives an empty datagram.
	if (hex.size() % 2)
		return std::nullopt;
	Datagram bytes;
	for (size_t i = 0; i < hex.size(); i += 2) {
		int high = hexDigit(hex[i]), low = hexDigit(hex[i + 1]);
		if (high < 0 || low < 0)
			return std::nullopt;
		bytes.push_back((unsigned char)(high * 16 + low));
	}
	return bytes;
}

std::optional<Datagram> fromFields(const std::string &text)
{
	std::vector<std::pair<std::string, std::string>> fields;
	size_t start = 0;
	while (start < text.size()) {
		// Fields are cut at every ';' before unescaping, so a value can hold a ';' only as \x3B. A
		// trailing ';' adds no field, but ";;" makes an empty field without '=' and fails.
		size_t end = text.find(';', start);
		if (end == std::string::npos)
			end = text.size();
		const std::string field = text.substr(start, end - start);
		// Only the first '=' splits, so "K=a=b" gives the value "a=b".
		const size_t equals = field.find('=');
		if (equals == std::string::npos)
			return std::nullopt;
		auto value = unescape(field.substr(equals + 1));
		if (!value)
			return std::nullopt;
		fields.emplace_back(field.substr(0, equals), *value);
		start = end + 1;
	}
	return cameraReply(fields);
}

std::vector<Datagram> generatedCameras(unsigned count)
{
	std::vector<Datagram> replies;
	for (unsigned i = 0; i < count; ++i) {
		char name[32], mac[32], ip[32];
		std::snprintf(name, sizeof(name), "Camera %03u", i + 1);
		std::snprintf(mac, sizeof(mac), "00:1A:2B:3C:%02X:%02X", (i >> 8) & 0xFF, i & 0xFF);
		std::snprintf(ip, sizeof(ip), "10.0.%u.%u", (i >> 8) & 0xFF, i & 0xFF);
		replies.push_back(cameraReply({ { "MODEL", "IPCARD" }, { "NAME", name }, { "MAC", mac },
						{ "IPADR", ip }, { "GATEWAY", "10.0.0.1" },
						{ "MASK", "255.255.0.0" } }));
	}
	return replies;
}

} // namespace

Datagram cameraReply(const std::vector<std::pair<std::string, std::string>> &fields)
{
	Datagram reply { 0x02 };
	for (const auto &[key, value] : fields) {
		reply.insert(reply.end(), key.begin(), key.end());
		reply.push_back(':');
		reply.insert(reply.end(), value.begin(), value.end());
		reply.push_back(0xFF);
	}
	const std::string network = "network";
	reply.insert(reply.end(), network.begin(), network.end());
	reply.push_back(0xFF);
	reply.push_back(0x03);
	return reply;
}

std::optional<std::vector<Datagram>> parseReply(const std::string &argument)
{
	const size_t colon = argument.find(':');
	if (colon == std::string::npos)
		return std::nullopt;
	const std::string kind = argument.substr(0, colon);
	const std::string rest = argument.substr(colon + 1);

	if (kind == "camera") {
		auto reply = fromFields(rest);
		if (!reply)
			return std::nullopt;
		return std::vector<Datagram> { *reply };
	}
	if (kind == "raw") {
		auto reply = fromHex(rest);
		if (!reply)
			return std::nullopt;
		return std::vector<Datagram> { *reply };
	}
	if (kind == "cameras") {
		char *end = nullptr;
		// The empty check is needed because strtoul on "" leaves end at the terminator and would
		// pass as 0. "cameras:0" still gives an empty list.
		unsigned long count = std::strtoul(rest.c_str(), &end, 10);
		if (rest.empty() || *end || count > 4096)
			return std::nullopt;
		return generatedCameras(unsigned(count));
	}
	return std::nullopt;
}
