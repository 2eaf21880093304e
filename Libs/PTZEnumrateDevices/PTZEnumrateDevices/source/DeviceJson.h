#pragma once

#include "PTZEnumrateObject.h"

#include <string>
#include <string_view>
#include <vector>

// One listed camera.
struct PtzDeviceInfo {
	std::string MODEL;
	std::string NAME;
	std::string MAC;
	std::string IPADR;
	std::string GATEWAY;
	std::string MASK;
};

// The value of one field of a reply's text: from just after the key up to
// the next 0xFF byte or the end of the text; empty when the key is missing.
std::string GetValue(std::string_view key, std::string_view text);

struct DeviceList {
	std::vector<PtzDeviceInfo> devices;
	size_t failedFrameChecks = 0;
};

// The cameras among the replies, in reply order. A reply that fails the frame
// check prints "Buffcheck NG." on standard output.
DeviceList ParseReplies(const std::vector<PtzReply> &replies);

// The compact discovery JSON with sorted keys. Bytes that are not UTF-8 are
// replaced, so that one odd reply never fails the whole text.
std::string BuildDeviceJson(const std::vector<PtzDeviceInfo> &devices);
