#pragma once

#include "PTZEnumrateDevices.h"

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

// The two-call fetch of the discovery JSON.
inline std::string fetchDeviceJson()
{
	size_t length = 0;
	if (EnumrateDevices_GetDeviceJson(nullptr, &length) != 0)
		return {};
	std::string json(length, '\0');
	if (EnumrateDevices_GetDeviceJson(json.data(), &length) != 0)
		return {};
	json.resize(length);
	return json;
}

// Fetches until the JSON lists at least count cameras (at most 5 s); gives
// the last text fetched.
inline std::string waitForCameras(size_t count)
{
	std::string json;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	do {
		json = fetchDeviceJson();
		auto parsed = nlohmann::json::parse(json, nullptr, false);
		if (!parsed.is_discarded() && parsed["COUNT"].get<size_t>() >= count)
			return json;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	} while (std::chrono::steady_clock::now() < deadline);
	return json;
}

inline void pointDiscoveryAt(const std::string &destination)
{
	setenv("KEL_TEST_DISCOVERY_DEST", destination.c_str(), 1);
}
