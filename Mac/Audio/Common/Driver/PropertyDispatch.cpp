/*
 * Routes the host's five property calls to the PropertyFamily of the addressed object and provides
 * the CF helpers that the families share. familyOf maps each fixed object ID to one family table.
 * callFamily wraps the four calls that return a status with the driver, pointer and object checks,
 * and turns any exception into an unspecified error. HasProperty does the same checks itself and
 * answers false instead. SetPropertyData collects the changes the setter reports and notifies the
 * host once the setter has returned.
 */
#include "NullAudio.h"

#include "DeferredCall.h"
#include "PropertyFamily.h"

#include <string>

namespace {

const PropertyFamily *familyOf(AudioObjectID objectID)
{
	// Both streams share one family, and so do all seven controls; each query still carries its
	// own object ID.
	switch (objectID) {
	case kObjectID_PlugIn:
		return &kPlugInProperties;
	case kObjectID_Box:
		return &kBoxProperties;
	case kObjectID_Device:
		return &kDeviceProperties;
	case kObjectID_Stream_Input:
	case kObjectID_Stream_Output:
		return &kStreamProperties;
	case kObjectID_Volume_Input_Master:
	case kObjectID_Mute_Input_Master:
	case kObjectID_DataSource_Input_Master:
	case kObjectID_Volume_Output_Master:
	case kObjectID_Mute_Output_Master:
	case kObjectID_DataSource_Output_Master:
	case kObjectID_DataDestination_PlayThru_Master:
		return &kControlProperties;
	}
	// An unknown ID gives null, which the callers turn into a bad-object error, or false in
	// HasProperty.
	return nullptr;
}

// What every call but HasProperty checks before the object's family answers:
// our driver, the pointers the call needs and a known object. Nothing thrown
// may reach the host.
template<typename Call>
OSStatus callFamily(AudioServerPlugInDriverRef driver, AudioObjectID objectID, bool argumentsGiven, Call call)
{
	if (!isOurDriver(driver))
		return kAudioHardwareBadObjectError;
	// A missing pointer is reported before the object ID is checked.
	if (!argumentsGiven)
		return kAudioHardwareIllegalOperationError;
	const PropertyFamily *family = familyOf(objectID);
	if (!family)
		return kAudioHardwareBadObjectError;
	try {
		return call(*family);
	} catch (...) {
		return kAudioHardwareUnspecifiedError;
	}
}

} // namespace

bool stringEquals(CFStringRef string, const char *text)
{
	if (!string || CFGetTypeID(string) != CFStringGetTypeID())
		return false;
	// Compares only when CF can give a UTF-8 pointer directly; when it cannot, the result is
	// false.
	const char *own = CFStringGetCStringPtr(string, kCFStringEncodingUTF8);
	return own && std::string_view(own) == text;
}

std::string describeReference(CFTypeRef value)
{
	if (!value)
		return "(null)";
	const CFTypeID type = CFGetTypeID(value);
	if (type == CFStringGetTypeID()) {
		const char *text = CFStringGetCStringPtr(static_cast<CFStringRef>(value), kCFStringEncodingUTF8);
		// When CF gives no direct pointer, the text comes out empty.
		return text ? text : "";
	}
	if (type == CFBooleanGetTypeID())
		return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "true" : "false";
	if (type == CFNumberGetTypeID()) {
		double number = 0;
		// Numbers are read as 64-bit floats, so an integer 3 becomes "3.000000".
		CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberFloat64Type, &number);
		return std::to_string(number);
	}
	return "(object)";
}

Boolean NullAudio_HasProperty(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientPID,
			      const AudioObjectPropertyAddress *address)
{
	// Every failure here comes out as false, because the call returns no status.
	if (!isOurDriver(driver) || !address)
		return false;
	const PropertyFamily *family = familyOf(objectID);
	if (!family)
		return false;
	try {
		// Has and settable queries take no qualifier, so its size is 0 and its pointer null.
		return family->has({ objectID, clientPID, *address, 0, nullptr });
	} catch (...) {
		return false;
	}
}

OSStatus NullAudio_IsPropertySettable(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientPID,
				      const AudioObjectPropertyAddress *address, Boolean *outIsSettable)
{
	return callFamily(driver, objectID, address && outIsSettable, [&](const PropertyFamily &family) {
		return family.isSettable({ objectID, clientPID, *address, 0, nullptr }, outIsSettable);
	});
}

OSStatus NullAudio_GetPropertyDataSize(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
				       pid_t clientPID, const AudioObjectPropertyAddress *address,
				       UInt32 qualifierDataSize, const void *qualifierData, UInt32 *outDataSize)
{
	return callFamily(driver, objectID, address && outDataSize, [&](const PropertyFamily &family) {
		return family.dataSize({ objectID, clientPID, *address, qualifierDataSize, qualifierData },
				       outDataSize);
	});
}

OSStatus NullAudio_GetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientPID,
				   const AudioObjectPropertyAddress *address, UInt32 qualifierDataSize,
				   const void *qualifierData, UInt32 inDataSize, UInt32 *outDataSize,
				   void *outData)
{
	// Reading data also needs the output buffer, not only the size pointer.
	return callFamily(driver, objectID, address && outDataSize && outData, [&](const PropertyFamily &family) {
		return family.getData({ objectID, clientPID, *address, qualifierDataSize, qualifierData },
				      inDataSize, outDataSize, outData);
	});
}

OSStatus NullAudio_SetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientPID,
				   const AudioObjectPropertyAddress *address, UInt32 qualifierDataSize,
				   const void *qualifierData, UInt32 inDataSize, const void *inData)
{
	return callFamily(driver, objectID, address && inData, [&](const PropertyFamily &family) {
		// The setter records the addresses it changed; they are sent to the host even when the
		// setter returns an error.
		PropertyChanges changes;
		const OSStatus status = family.setData(
			{ objectID, clientPID, *address, qualifierDataSize, qualifierData }, inDataSize, inData,
			changes);
		// The setter has released the state mutex by now.
		if (changes.count > 0)
			notifyHost(objectID, changes.count, changes.addresses);
		// The setter's status is returned whether or not a notification was sent.
		return status;
	});
}
