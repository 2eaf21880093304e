/*
 * Turns the collected discovery replies into camera records and then into JSON. ParseReplies
 * frame-checks each reply and takes its text up to the first zero byte. It keeps only replies
 * mentioning "network" whose MODEL is IPCARD and whose MAC, IP address, gateway and mask are all
 * present, reading each field with GetValue. Each reply carries a zero byte appended by the
 * receiver, which the frame check and TextOf rely on. BuildDeviceJson then serializes the kept
 * records.
 */
#include "DeviceJson.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

constexpr uint8_t kStart = 0x02;
constexpr uint8_t kEnd = 0x03;
constexpr char kFieldEnd = '\xFF';

// The frame check: STX first, an ETX after it, and a zero byte closing the
// receive buffer.
bool PassesFrameCheck(const PtzReply &reply)
{
	// At least STX and one more byte are needed.
	if (reply.size() < 2 || reply[0] != kStart)
		return false;
	// The ETX is searched for only after the STX.
	if (std::find(reply.begin() + 1, reply.end(), kEnd) == reply.end())
		return false;
	// A datagram that filled the whole receive buffer has no room for it.
	const size_t received = reply.size() - 1;
	// A full 204800-byte datagram gives a reply of 204801 bytes. It passes only when its last
	// received byte, at index 204799, is itself zero.
	return received < PtzUdpSock::kBufferSize || reply[PtzUdpSock::kBufferSize - 1] == 0;
}

std::string_view TextOf(const PtzReply &reply)
{
	// The text stops at the first zero byte, so any bytes after an embedded zero are ignored.
	const auto zero = std::find(reply.begin(), reply.end(), 0);
	return std::string_view(reinterpret_cast<const char *>(reply.data()), size_t(zero - reply.begin()));
}

} // namespace

std::string GetValue(std::string_view key, std::string_view text)
{
	// Takes the first place the key appears anywhere in the text. For "NAME:cam1\xFF…", the result
	// is "cam1". With no 0xFF after it, the value runs to the end of the text.
	const size_t at = text.find(key);
	if (at == std::string_view::npos)
		return {};
	const size_t begin = at + key.size();
	const size_t end = text.find(kFieldEnd, begin);
	return std::string(text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
}

DeviceList ParseReplies(const std::vector<PtzReply> &replies)
{
	DeviceList list;
	for (const PtzReply &reply : replies) {
		if (!PassesFrameCheck(reply)) {
			std::fputs("Buffcheck NG.\n", stdout);
			++list.failedFrameChecks;
			continue;
		}
		const std::string_view text = TextOf(reply);
		// Replies without "network" are dropped silently and are not counted as failures.
		if (text.find("network") == std::string_view::npos)
			continue;

		// Filled in member order: MODEL, NAME, MAC, IPADR, GATEWAY, MASK. An empty NAME is still
		// accepted below.
		PtzDeviceInfo info {
			GetValue("MODEL:", text), GetValue("NAME:", text), GetValue("MAC:", text),
			GetValue("IPADR:", text), GetValue("GATEWAY:", text), GetValue("MASK:", text),
		};
		if (info.MODEL != "IPCARD" || info.MAC.empty() || info.IPADR.empty() || info.GATEWAY.empty() ||
		    info.MASK.empty())
			continue;
		list.devices.push_back(std::move(info));
	}
	// Flushes any "Buffcheck NG." lines written above.
	std::fflush(stdout);
	return list;
}

std::string BuildDeviceJson(const std::vector<PtzDeviceInfo> &devices)
{
	// Starting from an explicit array means no cameras gives {"COUNT":0,"ITEMS":[]} rather than a
	// null.
	nlohmann::json items = nlohmann::json::array();
	for (const PtzDeviceInfo &device : devices) {
		items.push_back({
			{ "GATE", device.GATEWAY },
			{ "IP", device.IPADR },
			{ "MAC", device.MAC },
			{ "MASK", device.MASK },
			{ "MODEL", device.MODEL },
			{ "NAME", device.NAME },
		});
	}
	nlohmann::json root = { { "COUNT", devices.size() }, { "ITEMS", std::move(items) } };
	// An indent of -1 gives compact output. nlohmann::json objects keep keys sorted, which orders
	// GATE before IP and COUNT before ITEMS.
	return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
