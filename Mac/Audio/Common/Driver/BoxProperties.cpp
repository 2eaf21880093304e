/*
 * Answers the host's property queries for the single box object and applies the three writes it
 * allows: name, identify and acquired. Each of the five functions first rejects any object ID
 * other than kObjectID_Box. kEntries both lists the selectors the box has and marks which are
 * settable, so has, isSettable and the default size branch all follow it. The name and the
 * acquired flag are globals shared with the rest of the driver and are touched only under
 * gPlugIn_StateMutex. Writes record changed box selectors in the caller's PropertyChanges, while
 * changes on other objects or with a delay reach the host through the global queue.
 */
#include "PropertyFamily.h"

#include "DeferredCall.h"

#include <kel/platform/SystemLog.h>

#include <chrono>

namespace {

// Each entry pairs a selector with whether it is settable; the true flags match the three
// selectors setData handles (Name, Identify, Acquired).
const std::initializer_list<PropertyEntry> kEntries = {
	{ kAudioObjectPropertyBaseClass, false },
	{ kAudioObjectPropertyClass, false },
	{ kAudioObjectPropertyOwner, false },
	{ kAudioObjectPropertyName, true },
	{ kAudioObjectPropertyModelName, false },
	{ kAudioObjectPropertyManufacturer, false },
	{ kAudioObjectPropertyOwnedObjects, false },
	{ kAudioObjectPropertyIdentify, true },
	{ kAudioObjectPropertySerialNumber, false },
	{ kAudioObjectPropertyFirmwareVersion, false },
	{ kAudioBoxPropertyBoxUID, false },
	{ kAudioBoxPropertyTransportType, false },
	{ kAudioBoxPropertyHasAudio, false },
	{ kAudioBoxPropertyHasVideo, false },
	{ kAudioBoxPropertyHasMIDI, false },
	{ kAudioBoxPropertyIsProtected, false },
	{ kAudioBoxPropertyAcquired, true },
	{ kAudioBoxPropertyAcquisitionFailed, false },
	{ kAudioBoxPropertyDeviceList, false },
};

bool has(const PropertyQuery &query)
{
	return query.objectID == kObjectID_Box && findEntry(kEntries, query.address.mSelector);
}

OSStatus isSettable(const PropertyQuery &query, Boolean *outIsSettable)
{
	if (query.objectID != kObjectID_Box)
		return kAudioHardwareBadObjectError;
	return answerSettable(findEntry(kEntries, query.address.mSelector), outIsSettable);
}

OSStatus dataSize(const PropertyQuery &query, UInt32 *outDataSize)
{
	if (query.objectID != kObjectID_Box)
		return kAudioHardwareBadObjectError;
	// Sizes mirror what getData writes: the CFString selectors take one reference, OwnedObjects is
	// an empty list, and anything else found in kEntries is a 4-byte UInt32.
	switch (query.address.mSelector) {
	case kAudioObjectPropertyName:
	case kAudioObjectPropertyModelName:
	case kAudioObjectPropertyManufacturer:
	case kAudioObjectPropertySerialNumber:
	case kAudioObjectPropertyFirmwareVersion:
	case kAudioBoxPropertyBoxUID:
		return answerSize(outDataSize, sizeof(CFStringRef));
	case kAudioObjectPropertyOwnedObjects:
		return answerSize(outDataSize, 0);
	case kAudioBoxPropertyDeviceList: {
		std::lock_guard lock(gPlugIn_StateMutex);
		// One AudioObjectID (4 bytes) while the box is acquired and 0 otherwise, matching the list
		// getData returns.
		return answerSize(outDataSize, gBox_Acquired ? sizeof(AudioObjectID) : 0);
	}
	default:
		if (!findEntry(kEntries, query.address.mSelector))
			return kAudioHardwareUnknownPropertyError;
		return answerSize(outDataSize, sizeof(UInt32));
	}
}

OSStatus getData(const PropertyQuery &query, UInt32 inDataSize, UInt32 *outDataSize, void *outData)
{
	if (query.objectID != kObjectID_Box)
		return kAudioHardwareBadObjectError;
	// The triple supplies base class, class and owner (the plug-in object); the switch below has
	// no case for those three selectors, and any status answerBasics returns ends the call.
	if (const auto status = answerBasics(query.address.mSelector,
					     { kAudioObjectClassID, kAudioBoxClassID, kObjectID_PlugIn }, inDataSize,
					     outDataSize, outData))
		return *status;
	switch (query.address.mSelector) {
	case kAudioObjectPropertyName: {
		// Checked before CFRetain, so a short buffer returns without taking a reference.
		if (inDataSize < sizeof(CFStringRef))
			return kAudioHardwareBadPropertySizeError;
		// The name is handed out with a reference the caller owns.
		std::lock_guard lock(gPlugIn_StateMutex);
		// When no name has been set, the constant fallback is retained the same way, so the caller
		// can release whatever it receives.
		CFStringRef name = gBox_Name ? gBox_Name : CFSTR("Null Box");
		CFRetain(name);
		return answerValue(inDataSize, outDataSize, outData, name);
	}
	case kAudioObjectPropertyModelName:
		return answerValue(inDataSize, outDataSize, outData, CFSTR("Null Model"));
	case kAudioObjectPropertyManufacturer:
		return answerValue(inDataSize, outDataSize, outData, CFSTR("Apple Inc."));
	case kAudioObjectPropertyOwnedObjects:
		return answerEmptyList(outDataSize);
	case kAudioObjectPropertyIdentify:
		// setIdentify stores nothing, so reading Identify yields 0 whatever was written.
		return answerValue<UInt32>(inDataSize, outDataSize, outData, 0);
	case kAudioObjectPropertySerialNumber:
		return answerValue(inDataSize, outDataSize, outData, CFSTR("00000001"));
	case kAudioObjectPropertyFirmwareVersion:
		return answerValue(inDataSize, outDataSize, outData, CFSTR("1.0"));
	case kAudioBoxPropertyBoxUID:
		return answerValue(inDataSize, outDataSize, outData, CFSTR("KELAudioBox_UID2"));
	case kAudioBoxPropertyTransportType:
		return answerValue<UInt32>(inDataSize, outDataSize, outData, kAudioDeviceTransportTypeVirtual);
	case kAudioBoxPropertyHasAudio:
		return answerValue<UInt32>(inDataSize, outDataSize, outData, 1);
	case kAudioBoxPropertyHasVideo:
	case kAudioBoxPropertyHasMIDI:
	case kAudioBoxPropertyIsProtected:
	case kAudioBoxPropertyAcquisitionFailed:
		return answerValue<UInt32>(inDataSize, outDataSize, outData, 0);
	case kAudioBoxPropertyAcquired: {
		std::lock_guard lock(gPlugIn_StateMutex);
		return answerValue<UInt32>(inDataSize, outDataSize, outData, gBox_Acquired ? 1 : 0);
	}
	case kAudioBoxPropertyDeviceList: {
		std::lock_guard lock(gPlugIn_StateMutex);
		// An unacquired box lists no device; an acquired one lists only kObjectID_Device.
		if (!gBox_Acquired)
			return answerEmptyList(outDataSize);
		return answerValue<AudioObjectID>(inDataSize, outDataSize, outData, kObjectID_Device);
	}
	}
	return kAudioHardwareUnknownPropertyError;
}

// Tells the host about one changed property, from the global queue.
void notifyHostLater(std::chrono::nanoseconds delay, AudioObjectID objectID, AudioObjectPropertySelector selector)
{
	// The ID and selector are captured by value because the lambda runs after this call returns;
	// the address always uses global scope and the main element.
	deferToGlobalQueue(delay, [objectID, selector] {
		const AudioObjectPropertyAddress address = { selector, kAudioObjectPropertyScopeGlobal,
							     kAudioObjectPropertyElementMain };
		notifyHost(objectID, 1, &address);
	});
}

OSStatus setName(UInt32 inDataSize, const void *inData, PropertyChanges &changes)
{
	// The size must be exactly one CFStringRef, since the reference is copied out of the bytes of
	// inData.
	if (inDataSize != sizeof(CFStringRef))
		return kAudioHardwareBadPropertySizeError;
	CFStringRef name;
	std::memcpy(&name, inData, sizeof(name));
	// A null reference is refused before the lock, so this path never stores a null name.
	if (name == nullptr)
		return kAudioHardwareIllegalOperationError;
	std::lock_guard lock(gPlugIn_StateMutex);
	// Retaining the new name before releasing the old keeps it alive when the host sets the string
	// already stored; releasing first could free it.
	CFRetain(name);
	if (gBox_Name)
		CFRelease(gBox_Name);
	gBox_Name = name;
	changes.add(kAudioObjectPropertyName);
	return kAudioHardwareNoError;
}

OSStatus setIdentify(UInt32 inDataSize)
{
	kel::platform::systemLog(kel::platform::SystemLogLevel::Default,
				 "The identify property has been set on the Box implemented by the NullAudio driver.");
	if (inDataSize != sizeof(UInt32))
		return kAudioHardwareBadPropertySizeError;
	// The written value is neither read nor kept; the only effect is a notification on the box's
	// Identify property two seconds later.
	notifyHostLater(std::chrono::seconds(2), kObjectID_Box, kAudioObjectPropertyIdentify);
	return kAudioHardwareNoError;
}

OSStatus setAcquired(UInt32 inDataSize, const void *inData, PropertyChanges &changes)
{
	UInt32 value;
	if (!readValue(inDataSize, inData, value))
		return kAudioHardwareBadPropertySizeError;
	std::lock_guard lock(gPlugIn_StateMutex);
	// Any nonzero value means acquired, so 1 and 5 both acquire; writing the current state returns
	// early, with no storage write and no notifications.
	const bool acquired = value != 0;
	if (acquired == gBox_Acquired)
		return kAudioHardwareNoError;
	gBox_Acquired = acquired;
	if (gPlugIn_Host && gPlugIn_Host->WriteToStorage)
		gPlugIn_Host->WriteToStorage(gPlugIn_Host, CFSTR("box acquired"),
					     acquired ? kCFBooleanTrue : kCFBooleanFalse);
	// Acquired and DeviceList belong to the box and go through changes. The plug-in's device list
	// goes through notifyHostLater instead, because notifyHost takes gPlugIn_StateMutex, which
	// this function still holds.
	changes.add(kAudioBoxPropertyAcquired);
	changes.add(kAudioBoxPropertyDeviceList);
	notifyHostLater(std::chrono::nanoseconds(0), kObjectID_PlugIn, kAudioPlugInPropertyDeviceList);
	return kAudioHardwareNoError;
}

OSStatus setData(const PropertyQuery &query, UInt32 inDataSize, const void *inData, PropertyChanges &changes)
{
	if (query.objectID != kObjectID_Box)
		return kAudioHardwareBadObjectError;
	switch (query.address.mSelector) {
	case kAudioObjectPropertyName:
		return setName(inDataSize, inData, changes);
	case kAudioObjectPropertyIdentify:
		return setIdentify(inDataSize);
	case kAudioBoxPropertyAcquired:
		return setAcquired(inDataSize, inData, changes);
	}
	return kAudioHardwareUnknownPropertyError;
}

} // namespace

// Positional aggregate: the five functions must follow the order of PropertyFamily's members.
const PropertyFamily kBoxProperties = { has, isSettable, dataSize, getData, setData };
