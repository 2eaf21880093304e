/*
 * Answers the property calls addressed to the plug-in object and exports them as kPlugInProperties
 * for the dispatcher. kEntries lists the selectors the plug-in has and marks only the custom one
 * as settable. dataSize and getData answer each selector through the shared answer helpers, and
 * the owned-object and device lists shrink when the box is not acquired. The custom property needs
 * a CFString qualifier, logs it to the system log when sized, read or set, returns a fixed string,
 * and changes no state.
 */
#include "PropertyFamily.h"

#include "DriverLog.h"

#include <kel/platform/SystemLog.h>

#include <string>

namespace {

// A four-character selector for the plug-in's one custom property.
constexpr AudioObjectPropertySelector kPlugIn_CustomPropertyID = AudioFourCC("PCst");

// The second field marks a selector settable; has and isSettable both look selectors up here.
const std::initializer_list<PropertyEntry> kEntries = {
	{ kAudioObjectPropertyBaseClass, false },
	{ kAudioObjectPropertyClass, false },
	{ kAudioObjectPropertyOwner, false },
	{ kAudioObjectPropertyManufacturer, false },
	{ kAudioObjectPropertyOwnedObjects, false },
	{ kAudioPlugInPropertyBoxList, false },
	{ kAudioPlugInPropertyTranslateUIDToBox, false },
	{ kAudioPlugInPropertyDeviceList, false },
	{ kAudioPlugInPropertyTranslateUIDToDevice, false },
	{ kAudioPlugInPropertyResourceBundle, false },
	{ kAudioObjectPropertyCustomPropertyInfoList, false },
	{ kPlugIn_CustomPropertyID, true },
};

// The qualifier starts null, so if qualifierString leaves it unset it is logged as "(null)";
// callers have already checked it.
void logQualifier(const char *heading, const PropertyQuery &query)
{
	CFStringRef qualifier = nullptr;
	qualifierString(query, qualifier);
	kel::platform::systemLog(kel::platform::SystemLogLevel::Default, heading);
	kel::platform::systemLog(kel::platform::SystemLogLevel::Default, describeReference(qualifier));
}

bool has(const PropertyQuery &query)
{
	// Any object other than the plug-in has none of these properties.
	return query.objectID == kObjectID_PlugIn && findEntry(kEntries, query.address.mSelector);
}

OSStatus isSettable(const PropertyQuery &query, Boolean *outIsSettable)
{
	if (query.objectID != kObjectID_PlugIn)
		return kAudioHardwareBadObjectError;
	// The lookup result, found or not, goes to answerSettable, which decides the answer.
	return answerSettable(findEntry(kEntries, query.address.mSelector), outIsSettable);
}

OSStatus dataSize(const PropertyQuery &query, UInt32 *outDataSize)
{
	if (query.objectID != kObjectID_PlugIn)
		return kAudioHardwareBadObjectError;
	switch (query.address.mSelector) {
	case kAudioObjectPropertyBaseClass:
	case kAudioObjectPropertyClass:
	case kAudioObjectPropertyOwner:
	case kAudioPlugInPropertyBoxList:
	case kAudioPlugInPropertyTranslateUIDToBox:
	case kAudioPlugInPropertyTranslateUIDToDevice:
		// Each of these answers one 32-bit value: a class ID or an object ID.
		return answerSize(outDataSize, sizeof(UInt32));
	case kAudioObjectPropertyManufacturer:
	case kAudioPlugInPropertyResourceBundle:
		return answerSize(outDataSize, sizeof(CFStringRef));
	case kAudioObjectPropertyOwnedObjects: {
		std::lock_guard lock(gPlugIn_StateMutex);
		// When the box is acquired the list is box and device, 8 bytes; otherwise only the box, 4
		// bytes.
		return answerSize(outDataSize, (gBox_Acquired ? 2 : 1) * sizeof(AudioObjectID));
	}
	case kAudioPlugInPropertyDeviceList: {
		std::lock_guard lock(gPlugIn_StateMutex);
		// When the box is not acquired the device list is empty, 0 bytes.
		return answerSize(outDataSize, gBox_Acquired ? sizeof(AudioObjectID) : 0);
	}
	case kAudioObjectPropertyCustomPropertyInfoList:
		return answerSize(outDataSize, sizeof(AudioServerPlugInCustomPropertyInfo));
	case kPlugIn_CustomPropertyID: {
		CFStringRef qualifier;
		// Even the size query needs a valid string qualifier.
		if (!qualifierString(query, qualifier))
			return kAudioHardwareBadPropertySizeError;
		logQualifier("NullAudio_GetPlugInPropertyDataSize: the qualifier passed to us was:", query);
		return answerSize(outDataSize, sizeof(CFStringRef));
	}
	}
	return kAudioHardwareUnknownPropertyError;
}

// 'uidb' and 'uidd': a qualifier of one string reference and room for one ID.
OSStatus translateUID(const PropertyQuery &query, UInt32 inDataSize, UInt32 *outDataSize, void *outData,
		      const char *uid, AudioObjectID objectID)
{
	CFStringRef qualifier;
	// The output must have room for at least one object ID.
	if (!qualifierString(query, qualifier) || inDataSize < sizeof(AudioObjectID))
		return kAudioHardwareBadPropertySizeError;
	// An unmatched UID gives kAudioObjectUnknown with success, not an error.
	const AudioObjectID answer = stringEquals(qualifier, uid) ? objectID : kAudioObjectUnknown;
	return answerValue(inDataSize, outDataSize, outData, answer);
}

OSStatus getData(const PropertyQuery &query, UInt32 inDataSize, UInt32 *outDataSize, void *outData)
{
	if (query.objectID != kObjectID_PlugIn)
		return kAudioHardwareBadObjectError;
	// answerBasics answers the base class, class and owner from the three given values and returns
	// their status; for other selectors the switch below answers.
	if (const auto status = answerBasics(query.address.mSelector,
					     { kAudioObjectClassID, kAudioPlugInClassID, kAudioObjectUnknown },
					     inDataSize, outDataSize, outData))
		return *status;
	switch (query.address.mSelector) {
	case kAudioObjectPropertyManufacturer:
		return answerValue(inDataSize, outDataSize, outData, CFSTR("Apple Inc."));
	case kAudioObjectPropertyOwnedObjects: {
		// The count of 1 when the box is not acquired keeps only the box from this array.
		const AudioObjectID owned[] = { kObjectID_Box, kObjectID_Device };
		std::lock_guard lock(gPlugIn_StateMutex);
		return answerList(inDataSize, outDataSize, outData, owned, gBox_Acquired ? 2 : 1);
	}
	case kAudioPlugInPropertyBoxList: {
		const AudioObjectID boxes[] = { kObjectID_Box };
		// The box is listed whether or not it is acquired.
		return answerList(inDataSize, outDataSize, outData, boxes, 1);
	}
	case kAudioPlugInPropertyTranslateUIDToBox:
		return translateUID(query, inDataSize, outDataSize, outData, kBox_UID, kObjectID_Box);
	case kAudioPlugInPropertyDeviceList: {
		const AudioObjectID devices[] = { kObjectID_Device };
		std::lock_guard lock(gPlugIn_StateMutex);
		// A count of 0 hides the device when the box is not acquired.
		return answerList(inDataSize, outDataSize, outData, devices, gBox_Acquired ? 1 : 0);
	}
	case kAudioPlugInPropertyTranslateUIDToDevice:
		return translateUID(query, inDataSize, outDataSize, outData, kDevice_UID, kObjectID_Device);
	case kAudioPlugInPropertyResourceBundle:
		return answerValue(inDataSize, outDataSize, outData, CFSTR(""));
	case kAudioObjectPropertyCustomPropertyInfoList: {
		// The qualifier is a CFString and the data is a property list, which is the form setData
		// accepts.
		const AudioServerPlugInCustomPropertyInfo info[] = {
			{ kPlugIn_CustomPropertyID, kAudioServerPlugInCustomPropertyDataTypeCFString,
			  kAudioServerPlugInCustomPropertyDataTypeCFPropertyList },
		};
		return answerList(inDataSize, outDataSize, outData, info, 1);
	}
	case kPlugIn_CustomPropertyID: {
		CFStringRef qualifier;
		// The output must hold one string reference.
		if (!qualifierString(query, qualifier) || inDataSize < sizeof(CFStringRef))
			return kAudioHardwareBadPropertySizeError;
		logQualifier("NullAudio_GetPlugInPropertyData: the qualifier passed to us was:", query);
		return answerValue(inDataSize, outDataSize, outData, CFSTR("NullAudio PlugIn Custom Property"));
	}
	}
	return kAudioHardwareUnknownPropertyError;
}

// Nothing is recorded in the changes, so setting this property never notifies the host.
OSStatus setData(const PropertyQuery &query, UInt32 inDataSize, const void *inData, PropertyChanges &)
{
	if (query.objectID != kObjectID_PlugIn)
		return kAudioHardwareBadObjectError;
	if (query.address.mSelector != kPlugIn_CustomPropertyID)
		return kAudioHardwareUnknownPropertyError;

	CFStringRef qualifier;
	// inData must hold exactly one property-list reference, copied out with memcpy so no alignment
	// of inData is assumed.
	if (!qualifierString(query, qualifier) || inDataSize != sizeof(CFPropertyListRef))
		return kAudioHardwareBadPropertySizeError;
	CFPropertyListRef data;
	std::memcpy(&data, inData, sizeof(data));
	logQualifier("NullAudio_SetPlugInPropertyData: the qualifier passed to us was:", query);
	kel::platform::systemLog(kel::platform::SystemLogLevel::Default,
				 "NullAudio_SetPlugInPropertyData: the data passed to us was:");
	kel::platform::systemLog(kel::platform::SystemLogLevel::Default, describeReference(data));
	// The value is only logged; no state changes.
	return kAudioHardwareNoError;
}

} // namespace

const PropertyFamily kPlugInProperties = { has, isSettable, dataSize, getData, setData };
