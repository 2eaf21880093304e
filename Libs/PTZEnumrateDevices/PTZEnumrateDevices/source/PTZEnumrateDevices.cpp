#include "PTZEnumrateDevices.h"

#include "DeviceJson.h"
#include "PTZEnumrateObject.h"

#include <tobrix_logger/TobrixLogger.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The smallest number of listed cameras that stops discovery.
constexpr size_t kMaxDevices = 112;

struct Library {
	std::mutex mutex;
	std::shared_ptr<PTZEnumrateObject> holder;
	std::string jsonCache;
};

Library &library()
{
	static Library instance;
	return instance;
}

// Makes and starts a new object in the holder (the caller holds the mutex).
// An object whose start fails stays held; Search replaces it.
void OpenObject(Library &lib)
{
	lib.holder.reset();
	lib.holder = std::make_shared<PTZEnumrateObject>();
	lib.holder->Start();
}

void BuildJson(Library &lib)
{
	DeviceList list = ParseReplies(lib.holder->GetReplies());
	if (list.devices.size() >= kMaxDevices) {
		lib.holder->Stop();
		lib.holder.reset();
	}
	std::string json = BuildDeviceJson(list.devices);
	TobrixLogger_Write(uint32_t(TobrixLoggerLogLevel::Info), json.c_str(), __FILE__, __LINE__, "Parser");
	lib.jsonCache = std::move(json);
}

} // namespace

extern "C" int32_t EnumrateDevices_Open(void)
{
	Library &lib = library();
	std::lock_guard lock(lib.mutex);
	try {
		lib.jsonCache.clear();
		OpenObject(lib);
		return ENUMRATE_DEVICES_SUCCESS;
	} catch (...) {
		return ENUMRATE_DEVICES_FAILURE;
	}
}

extern "C" int32_t EnumrateDevices_Search(void)
{
	Library &lib = library();
	std::lock_guard lock(lib.mutex);
	try {
		if (!lib.holder || !lib.holder->IsWorking()) {
			try {
				OpenObject(lib);
			} catch (...) {
				// The send below fails on an object without a socket.
			}
		}
		if (!lib.holder)
			return ENUMRATE_DEVICES_FAILURE;
		lib.holder->SendRequest();
		return ENUMRATE_DEVICES_SUCCESS;
	} catch (...) {
		return ENUMRATE_DEVICES_FAILURE;
	}
}

extern "C" int32_t EnumrateDevices_GetDeviceJson(char *buffer, size_t *length)
{
	Library &lib = library();
	std::lock_guard lock(lib.mutex);
	if (!length)
		return ENUMRATE_DEVICES_NO_LENGTH;
	try {
		if (lib.holder && lib.jsonCache.empty())
			BuildJson(lib);
	} catch (...) {
		// Out of memory while building: nothing to hand out.
		lib.jsonCache.clear();
		return ENUMRATE_DEVICES_FAILURE;
	}

	const size_t needed = lib.jsonCache.size();
	if (!buffer || *length < needed) {
		*length = needed;
		return ENUMRATE_DEVICES_SUCCESS;
	}
	std::memcpy(buffer, lib.jsonCache.data(), needed);
	*length = needed;
	lib.jsonCache.clear();
	return ENUMRATE_DEVICES_SUCCESS;
}
