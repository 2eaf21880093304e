/*
 * Hosts a camera plug-in loaded from a shared library and wraps its function table for checking.
 * load opens the library, calls its PlugInMain factory for the camera plug-in type and queries the
 * plug-in interface; initialize then gives the plug-in its object ID and finds its device and
 * stream. The property helpers all use the global scope and master element, and the typed getters
 * check the reported size and prove that short or missing buffers are refused before reading the
 * value. Broken rules go to reportFault, and startStream and stopStream keep serving_ so the
 * destructor can stop a stream that is still running.
 */
#include "kel/camera/PlugInHost.h"

#include "kel/camera/HostFaults.h"
#include "kel/camera/ServiceState.h"

#include <cstring>
#include <dlfcn.h>
#include <fmt/format.h>

#if defined(__SANITIZE_ADDRESS__)
// The plug-ins carry thread-local data of their own (the event log's), which
// the leak checker of this tool chain cannot walk in a library loaded with
// dlopen: it crashes at exit. Scan every other root.
extern "C" const char *__lsan_default_options()
{
	return "use_tls=0";
}
#endif

#if defined(__SANITIZE_THREAD__)
// The event log inside each plug-in keeps thread-local data, which glibc
// allocates lazily per thread and frees when another thread reuses a dead
// thread's stack; the thread sanitizer does not see that hand-over.
extern "C" const char *__tsan_default_suppressions()
{
	return "race:*dl_deallocate_tls*\n";
}
#endif

namespace kel::camera {

std::string fourCharText(uint32_t code)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8)
		text.push_back(char((code >> shift) & 0xff));
	return text;
}

std::string statusText(OSStatus status)
{
	const uint32_t code = uint32_t(status);
	// Zero, or any code with a byte outside printable ASCII, prints as a decimal number; otherwise
	// the four bytes are shown quoted, as in '!siz'.
	bool printable = status != 0;
	for (int shift = 24; shift >= 0; shift -= 8) {
		const unsigned char c = (code >> shift) & 0xff;
		printable = printable && c >= 0x20 && c < 0x7f;
	}
	return printable ? fmt::format("'{}'", fourCharText(code)) : fmt::format("{}", status);
}

namespace {

CMIOObjectPropertyAddress globalAddress(CMIOObjectPropertySelector selector)
{
	return { selector, kCMIOObjectPropertyScopeGlobal, kCMIOObjectPropertyElementMaster };
}

void fail(std::string *error, std::string text)
{
	if (error)
		*error = std::move(text);
}

} // namespace

std::unique_ptr<PlugInHost> PlugInHost::load(const std::string &path, std::string *error)
{
	// RTLD_NOW resolves every symbol at once, so a missing one fails here with dlerror's text;
	// RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
	void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!library) {
		const char *reason = dlerror();
		fail(error, reason ? reason : "cannot load " + path);
		return nullptr;
	}
	auto factory = reinterpret_cast<Factory>(dlsym(library, "PlugInMain"));
	if (!factory) {
		fail(error, path + " has no PlugInMain");
		return nullptr;
	}
	auto *unknown = static_cast<CMIOHardwarePlugInRef>(factory(kCFAllocatorDefault, kCMIOHardwarePlugInTypeID));
	if (!unknown) {
		fail(error, "the factory refused the camera plug-in type");
		return nullptr;
	}
	void *plugIn = nullptr;
	const HRESULT result =
		(*unknown)->QueryInterface(unknown, CFUUIDGetUUIDBytes(kCMIOHardwarePlugInInterfaceID), &plugIn);
	if (result != S_OK || !plugIn) {
		fail(error, fmt::format("QueryInterface answered {:#x}", uint32_t(result)));
		return nullptr;
	}

	// The host keeps the library handle, the factory and the interface, and the destructor gives
	// back the interface's reference with Release.
	std::unique_ptr<PlugInHost> host(new PlugInHost);
	host->library_ = library;
	host->factory_ = factory;
	host->plugIn_ = static_cast<CMIOHardwarePlugInRef>(plugIn);
	return host;
}

PlugInHost::~PlugInHost()
{
	// A stream that is still marked as serving is stopped before Teardown.
	if (serving_.load())
		stopStream();
	if (const OSStatus status = table().Teardown(plugIn_); status != kCMIOHardwareNoError)
		reportFault(fmt::format("Teardown answered {}", statusText(status)));
	// The reference that QueryInterface gave us.
	if (const int32_t count = int32_t(table().Release(plugIn_)); count < 0)
		reportFault(fmt::format("Release left the reference count at {}", count));
}

OSStatus PlugInHost::initialize()
{
	plugInId_ = newObjectId();
	const OSStatus status = table().InitializeWithObjectID(plugIn_, plugInId_);
	if (status != kCMIOHardwareNoError)
		return status;
	// Only published, live objects count. The device must be owned by the system object, and if
	// several match, the last one found wins.
	for (const auto &record : objectsOf(plugIn_)) {
		if (!record.published || record.dead)
			continue;
		if (record.classId == kCMIODeviceClassID && record.owner == kCMIOObjectSystemObject)
			deviceId_ = record.id;
	}
	// This is a second pass because a stream is accepted only when it is owned by the device the
	// first pass chose.
	for (const auto &record : objectsOf(plugIn_)) {
		if (record.published && !record.dead && record.classId == kCMIOStreamClassID &&
		    record.owner == deviceId_)
			streamId_ = record.id;
	}
	// If either ID is still zero, initialization fails with a bad-object error.
	return deviceId_ && streamId_ ? kCMIOHardwareNoError : kCMIOHardwareBadObjectError;
}

bool PlugInHost::hasProperty(CMIOObjectID object, CMIOObjectPropertySelector selector) const
{
	const auto address = globalAddress(selector);
	return table().ObjectHasProperty(plugIn_, object, &address);
}

OSStatus PlugInHost::isSettable(CMIOObjectID object, CMIOObjectPropertySelector selector, bool &settable) const
{
	const auto address = globalAddress(selector);
	Boolean answer = false;
	const OSStatus status = table().ObjectIsPropertySettable(plugIn_, object, &address, &answer);
	settable = answer;
	return status;
}

OSStatus PlugInHost::dataSize(CMIOObjectID object, CMIOObjectPropertySelector selector, uint32_t &size) const
{
	const auto address = globalAddress(selector);
	size = 0;
	return table().ObjectGetPropertyDataSize(plugIn_, object, &address, 0, nullptr, &size);
}

OSStatus PlugInHost::getData(CMIOObjectID object, CMIOObjectPropertySelector selector, uint32_t size,
			     uint32_t &used, void *data) const
{
	const auto address = globalAddress(selector);
	return table().ObjectGetPropertyData(plugIn_, object, &address, 0, nullptr, size, &used, data);
}

OSStatus PlugInHost::setData(CMIOObjectID object, CMIOObjectPropertySelector selector, uint32_t size,
			     const void *data) const
{
	const auto address = globalAddress(selector);
	return table().ObjectSetPropertyData(plugIn_, object, &address, 0, nullptr, size, data);
}

// Each shown caller passes a size equal to the value's type, so size - 1 is at least 3. The
// plug-in must answer both a buffer one byte short and a null buffer of full size with a bad-size
// error. It must also leave used at 0 or untouched and write nothing into the short buffer; each
// breach is reported and makes the result false.
bool PlugInHost::refusesShortBuffers(CMIOObjectID object, CMIOObjectPropertySelector selector, uint32_t size) const
{
	constexpr uint8_t kUntouched = 0xa5;
	constexpr uint32_t kNoAnswer = 0xffffffff;
	const std::string what = fmt::format("object {} '{}'", object, fourCharText(selector));
	bool refused = true;
	auto check = [&](const char *buffer, OSStatus status, uint32_t used) {
		if (status != kCMIOHardwareBadPropertySizeError) {
			reportFault(fmt::format("{} with {} answered {}, not '!siz'", what, buffer, statusText(status)));
			refused = false;
		}
		if (used != 0 && used != kNoAnswer) {
			reportFault(fmt::format("{} with {} gave a used size of {}", what, buffer, used));
			refused = false;
		}
	};

	// A heap block of exactly size - 1 bytes: a write past it shows under
	// AddressSanitizer, a write into it shows here.
	auto small = std::make_unique<uint8_t[]>(size - 1);
	// Every byte starts as kUntouched, so any write by the plug-in shows up as a changed byte.
	std::memset(small.get(), kUntouched, size - 1);
	// kNoAnswer marks used as unset, so a plug-in that leaves it alone is not counted as giving a
	// wrong size.
	uint32_t used = kNoAnswer;
	check("a buffer one byte too small", getData(object, selector, size - 1, used, small.get()), used);
	for (uint32_t i = 0; i + 1 < size; ++i) {
		if (small[i] != kUntouched) {
			reportFault(fmt::format("{} wrote into a buffer one byte too small", what));
			refused = false;
			break;
		}
	}
	used = kNoAnswer;
	check("no buffer", getData(object, selector, size, used, nullptr), used);
	return refused;
}

std::optional<CFTypeRef> PlugInHost::getObject(CMIOObjectID object, CMIOObjectPropertySelector selector) const
{
	uint32_t size = 0;
	// The value must be exactly one CF reference; any other size, or a plug-in that accepts short
	// buffers, gives nullopt.
	if (dataSize(object, selector, size) != kCMIOHardwareNoError || size != sizeof(CFTypeRef) ||
	    !refusesShortBuffers(object, selector, size))
		return std::nullopt;
	CFTypeRef value = nullptr;
	uint32_t used = 0;
	if (getData(object, selector, size, used, &value) != kCMIOHardwareNoError || used != sizeof value)
		return std::nullopt;
	return value;
}

std::optional<std::string> PlugInHost::getString(CMIOObjectID object, CMIOObjectPropertySelector selector) const
{
	auto value = getObject(object, selector);
	if (!value || CFGetTypeID(*value) != CFStringGetTypeID())
		return std::nullopt;
	// Text values are handed out without a reference for the caller.
	const char *text = CFStringGetCStringPtr(static_cast<CFStringRef>(*value), kCFStringEncodingUTF8);
	// CFStringGetCStringPtr can return null when the string has no direct UTF-8 buffer, and that
	// gives nullopt here rather than a conversion.
	return text ? std::optional<std::string>(text) : std::nullopt;
}

std::optional<uint32_t> PlugInHost::getUInt32(CMIOObjectID object, CMIOObjectPropertySelector selector) const
{
	uint32_t size = 0;
	if (dataSize(object, selector, size) != kCMIOHardwareNoError || size != sizeof(uint32_t) ||
	    !refusesShortBuffers(object, selector, size))
		return std::nullopt;
	uint32_t value = 0;
	uint32_t used = 0;
	if (getData(object, selector, size, used, &value) != kCMIOHardwareNoError || used != sizeof value)
		return std::nullopt;
	return value;
}

std::optional<double> PlugInHost::getDouble(CMIOObjectID object, CMIOObjectPropertySelector selector) const
{
	uint32_t size = 0;
	if (dataSize(object, selector, size) != kCMIOHardwareNoError || size != sizeof(double) ||
	    !refusesShortBuffers(object, selector, size))
		return std::nullopt;
	double value = 0;
	uint32_t used = 0;
	if (getData(object, selector, size, used, &value) != kCMIOHardwareNoError || used != sizeof value)
		return std::nullopt;
	return value;
}

OSStatus PlugInHost::startStream() const
{
	// serving_ is set even if DeviceStartStream fails, so the destructor will still call
	// stopStream.
	serving_.store(true);
	return table().DeviceStartStream(plugIn_, deviceId_, streamId_);
}

OSStatus PlugInHost::stopStream() const
{
	const OSStatus status = table().DeviceStopStream(plugIn_, deviceId_, streamId_);
	// serving_ is cleared after the call, whatever the call answered.
	serving_.store(false);
	return status;
}

} // namespace kel::camera
