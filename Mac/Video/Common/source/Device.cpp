/*
 * Answers the host's property requests for the slot's camera device. KnownSize is the table of
 * selectors with fixed-size values, and the presence, settability and size queries consult it
 * first. The get handler writes each value through PutValue, which refuses buffers smaller than
 * the value. Only "ixna" and "pmnh" can be set; they live in atomics that the get handler reads
 * back. Unrecognised selectors are logged, reported absent or empty, and ignored by the setter,
 * which still reports success.
 */
#include "Device.h"

#include "Log.h"
#include "ObjectStore.h"
#include "Slot.h"

namespace {

// The selectors the device has, with the size of their values.
uint32_t KnownSize(CMIOObjectPropertySelector selector)
{
	// Zero means unknown, so callers test the result as a bool; "plud" and "slay" are absent here
	// and handled by each method.
	switch (selector) {
	case "dflt"_4cc:
	case "diff"_4cc:
	case "goin"_4cc:
	case "gone"_4cc:
	case "ixna"_4cc:
	case "livn"_4cc:
	case "ltnc"_4cc:
	case "oink"_4cc:
	case "plug"_4cc:
	case "pmnh"_4cc:
	case "stm#"_4cc:
	case "tran"_4cc:
		return sizeof(uint32_t);
	case "lccn"_4cc:
	case "lcnn"_4cc:
	case "lmak"_4cc:
	case "lnam"_4cc:
	case "muid"_4cc:
	case "uid "_4cc:
		return sizeof(CFTypeRef);
	case "pmac"_4cc:
	case "r422"_4cc:
		return sizeof(uint8_t);
	default:
		return 0;
	}
}

} // namespace

bool Device::hasPropertyWithAddress(const CMIOObjectPropertyAddress &address)
{
	// Only selectors in the table count as present.
	if (KnownSize(address.mSelector))
		return true;
	if (address.mSelector == "slay"_4cc)
		kelvideo::Quen("TODO kCMIODevicePropertyStreamConfiguration");
	else
		kelvideo::Quen("Device unhandled hasPropertyWithAddress for {}",
			       StringFromPropertySelector(address.mSelector));
	return false;
}

bool Device::isPropertySettableWithAddress(const CMIOObjectPropertyAddress &address)
{
	switch (address.mSelector) {
	// The two selectors that setPropertyDataWithAddress stores.
	case "ixna"_4cc:
	case "pmnh"_4cc:
		return true;
	default:
		// Known read-only selectors return false without a log line.
		if (!KnownSize(address.mSelector))
			kelvideo::Quen("Device unhandled isPropertySettableWithAddress for {}",
				       StringFromPropertySelector(address.mSelector));
		return false;
	}
}

uint32_t Device::getPropertyDataSizeWithAddress(const CMIOObjectPropertyAddress &address, uint32_t, const void *)
{
	if (const uint32_t size = KnownSize(address.mSelector))
		return size;
	// Size answers for selectors outside the table.
	switch (address.mSelector) {
	case "plud"_4cc:
		return sizeof(CFTypeRef);
	case "slay"_4cc:
		kelvideo::Quen("TODO kCMIODevicePropertyStreamConfiguration");
		return sizeof(CFTypeRef);
	default:
		kelvideo::Quen("Device unhandled getPropertyDataSizeWithAddress for {}",
			       StringFromPropertySelector(address.mSelector));
		return 0;
	}
}

OSStatus Device::getPropertyDataWithAddress(const CMIOObjectPropertyAddress &address, uint32_t, const void *,
					    uint32_t dataSize, uint32_t *dataUsed, void *data)
{
	// Read once; the "lnam", "muid" and "uid " cases take their strings from it.
	const Slot &slot = ThisSlot();
	switch (address.mSelector) {
	case "dflt"_4cc:
	case "goin"_4cc:
	case "gone"_4cc:
	case "livn"_4cc:
		return PutValue(uint32_t(1), dataSize, dataUsed, data);
	case "diff"_4cc:
	case "ltnc"_4cc:
		return PutValue(uint32_t(0), dataSize, dataUsed, data);
	case "ixna"_4cc:
		return PutValue(uint32_t(_excludeNonDALAccess.load() ? 1 : 0), dataSize, dataUsed, data);
	case "lccn"_4cc:
		return PutValue(CFTypeRef(CFSTR("catname")), dataSize, dataUsed, data);
	case "lcnn"_4cc:
		return PutValue(CFTypeRef(CFSTR("element number name")), dataSize, dataUsed, data);
	case "lmak"_4cc:
		return PutValue(CFTypeRef(CFSTR("Zemi Devices, Inc.")), dataSize, dataUsed, data);
	case "lnam"_4cc:
		// Turns the slot's compile-time C string into a CFString: slot 2 answers "Zemi Camera 2
		// (Parvolo)".
		return PutValue(CFTypeRef(__CFStringMakeConstantString(slot.deviceName)), dataSize, dataUsed, data);
	case "muid"_4cc:
		return PutValue(CFTypeRef(__CFStringMakeConstantString(slot.modelUID)), dataSize, dataUsed, data);
	case "uid "_4cc:
		return PutValue(CFTypeRef(__CFStringMakeConstantString(slot.deviceUID)), dataSize, dataUsed, data);
	case "oink"_4cc:
		// Written as int32_t, the same 4 bytes KnownSize gives for "oink".
		return PutValue(int32_t(-1), dataSize, dataUsed, data);
	case "plug"_4cc:
		return PutValue(uint32_t(_pluginId.load()), dataSize, dataUsed, data);
	case "pmac"_4cc:
	case "r422"_4cc:
		return PutValue(uint8_t(0), dataSize, dataUsed, data);
	case "pmnh"_4cc:
		return PutValue(int32_t(_masterPid.load()), dataSize, dataUsed, data);
	case "stm#"_4cc:
		return PutValue(uint32_t(_streamId.load()), dataSize, dataUsed, data);
	case "tran"_4cc:
		return PutValue(uint32_t(kIOAudioDeviceTransportTypeBuiltIn), dataSize, dataUsed, data);
	case "slay"_4cc:
		// Answers with zero bytes used, though its size query gives sizeof(CFTypeRef).
		return PutNothing(dataUsed);
	default:
		kelvideo::Quen("Device unhandled getPropertyDataWithAddress for {}",
			       StringFromPropertySelector(address.mSelector));
		return PutNothing(dataUsed);
	}
}

OSStatus Device::setPropertyDataWithAddress(const CMIOObjectPropertyAddress &address, uint32_t, const void *,
					    uint32_t dataSize, const void *data)
{
	// Stays 0 unless TakeUInt32 receives at least 4 bytes.
	uint32_t value = 0;
	switch (address.mSelector) {
	case "pmnh"_4cc:
		if (!TakeUInt32(dataSize, data, value))
			return kCMIOHardwareBadPropertySizeError;
		// The 32-bit value is stored as a signed process id.
		_masterPid.store(int32_t(value));
		return kCMIOHardwareNoError;
	case "ixna"_4cc:
		if (!TakeUInt32(dataSize, data, value))
			return kCMIOHardwareBadPropertySizeError;
		// Any nonzero value turns it on: 2 reads back as 1.
		_excludeNonDALAccess.store(value != 0);
		return kCMIOHardwareNoError;
	default:
		kelvideo::Quen("Device unhandled setPropertyDataWithAddress for {}",
			       StringFromPropertySelector(address.mSelector));
		// An unknown selector is logged and changes nothing, yet the host sees success.
		return kCMIOHardwareNoError;
	}
}
