/*
 * Answers the host's property calls for the two stream objects, input and output, and exports them
 * as kStreamProperties. The kEntries table decides which selectors exist and which can be set:
 * has, isSettable and the dataSize default look selectors up there, while getData and setData
 * switch on the selector directly. Values that change at run time, the active flags and the device
 * sample rate, are read and written here only under gPlugIn_StateMutex. A setter reports a change
 * through the PropertyChanges it is given. A format setter passes a new rate to
 * requestSampleRateChange rather than storing it.
 */
#include "PropertyFamily.h"

#include "DeferredCall.h"

namespace {

// Every selector a stream knows. For a selector missing here, has is false and the other calls
// return kAudioHardwareUnknownPropertyError. IsActive and the two current formats are the settable
// ones, matching the cases setData handles.
const std::initializer_list<PropertyEntry> kEntries = {
	{ kAudioObjectPropertyBaseClass, false },
	{ kAudioObjectPropertyClass, false },
	{ kAudioObjectPropertyOwner, false },
	{ kAudioObjectPropertyName, false },
	{ kAudioObjectPropertyOwnedObjects, false },
	{ kAudioStreamPropertyIsActive, true },
	{ kAudioStreamPropertyDirection, false },
	{ kAudioStreamPropertyTerminalType, false },
	{ kAudioStreamPropertyStartingChannel, false },
	{ kAudioStreamPropertyLatency, false },
	{ kAudioStreamPropertyVirtualFormat, true },
	{ kAudioStreamPropertyPhysicalFormat, true },
	{ kAudioStreamPropertyAvailableVirtualFormats, false },
	{ kAudioStreamPropertyAvailablePhysicalFormats, false },
};

bool isStream(AudioObjectID objectID)
{
	return objectID == kObjectID_Stream_Input || objectID == kObjectID_Stream_Output;
}

// Any ID other than the input stream gives the output flag, so callers check isStream first. The
// reference lets setData change the flag in place while it holds the state lock.
bool &activeFlag(AudioObjectID objectID)
{
	return objectID == kObjectID_Stream_Input ? gStream_Input_IsActive : gStream_Output_IsActive;
}

bool has(const PropertyQuery &query)
{
	return isStream(query.objectID) && findEntry(kEntries, query.address.mSelector);
}

OSStatus isSettable(const PropertyQuery &query, Boolean *outIsSettable)
{
	if (!isStream(query.objectID))
		return kAudioHardwareBadObjectError;
	return answerSettable(findEntry(kEntries, query.address.mSelector), outIsSettable);
}

OSStatus dataSize(const PropertyQuery &query, UInt32 *outDataSize)
{
	if (!isStream(query.objectID))
		return kAudioHardwareBadObjectError;
	// Sizes match what getData writes: the name is one CFStringRef, owned objects are an empty
	// list, and the available formats are two ranged descriptions, one for 44100 and one for
	// 48000.
	switch (query.address.mSelector) {
	case kAudioObjectPropertyName:
		return answerSize(outDataSize, sizeof(CFStringRef));
	case kAudioObjectPropertyOwnedObjects:
		return answerSize(outDataSize, 0);
	case kAudioStreamPropertyVirtualFormat:
	case kAudioStreamPropertyPhysicalFormat:
		return answerSize(outDataSize, sizeof(AudioStreamBasicDescription));
	case kAudioStreamPropertyAvailableVirtualFormats:
	case kAudioStreamPropertyAvailablePhysicalFormats:
		return answerSize(outDataSize, 2 * sizeof(AudioStreamRangedDescription));
	default:
		// Every other known selector, the three basics included, is a single 32-bit value.
		if (!findEntry(kEntries, query.address.mSelector))
			return kAudioHardwareUnknownPropertyError;
		return answerSize(outDataSize, sizeof(UInt32));
	}
}

OSStatus getData(const PropertyQuery &query, UInt32 inDataSize, UInt32 *outDataSize, void *outData)
{
	if (!isStream(query.objectID))
		return kAudioHardwareBadObjectError;
	const bool input = query.objectID == kObjectID_Stream_Input;
	// Base class, class and owner (the device) are answered first; any other selector falls
	// through to the switch.
	if (const auto status = answerBasics(query.address.mSelector,
					     { kAudioObjectClassID, kAudioStreamClassID, kObjectID_Device }, inDataSize,
					     outDataSize, outData))
		return *status;
	switch (query.address.mSelector) {
	case kAudioObjectPropertyName:
		return answerValue(inDataSize, outDataSize, outData,
				   input ? CFSTR("InputStreamName") : CFSTR("OutputStreamName"));
	case kAudioObjectPropertyOwnedObjects:
		return answerEmptyList(outDataSize);
	// Read under the state lock because setData changes it from another call.
	case kAudioStreamPropertyIsActive: {
		std::lock_guard lock(gPlugIn_StateMutex);
		return answerValue<UInt32>(inDataSize, outDataSize, outData, activeFlag(query.objectID) ? 1 : 0);
	}
	case kAudioStreamPropertyDirection:
		// Direction is 1 for input and 0 for output.
		return answerValue<UInt32>(inDataSize, outDataSize, outData, input ? 1 : 0);
	case kAudioStreamPropertyTerminalType:
		return answerValue<UInt32>(inDataSize, outDataSize, outData,
					   input ? kAudioStreamTerminalTypeMicrophone : kAudioStreamTerminalTypeSpeaker);
	case kAudioStreamPropertyStartingChannel:
		return answerValue<UInt32>(inDataSize, outDataSize, outData, 1);
	case kAudioStreamPropertyLatency:
		return answerValue<UInt32>(inDataSize, outDataSize, outData, 0);
	case kAudioStreamPropertyVirtualFormat:
	case kAudioStreamPropertyPhysicalFormat: {
		std::lock_guard lock(gPlugIn_StateMutex);
		// Virtual and physical formats are the same, built from the current device rate.
		return answerValue(inDataSize, outDataSize, outData, streamFormat(gDevice_SampleRate));
	}
	case kAudioStreamPropertyAvailableVirtualFormats:
	case kAudioStreamPropertyAvailablePhysicalFormats: {
		const AudioStreamRangedDescription formats[] = {
			{ streamFormat(kSampleRate44100), { kSampleRate44100, kSampleRate44100 } },
			{ streamFormat(kSampleRate48000), { kSampleRate48000, kSampleRate48000 } },
		};
		// When the buffer is too small for both, as many whole descriptions as fit are written:
		// room for one and a half gives one, and outDataSize reports the size of one description.
		return answerList(inDataSize, outDataSize, outData, formats, 2);
	}
	}
	return kAudioHardwareUnknownPropertyError;
}

// A format is accepted only when every layout field equals the one streamFormat builds for the
// requested rate, so only the rate may differ. For example, another channel count gets
// kAudioDeviceUnsupportedFormatError, while a matching layout at an unlisted rate gets
// kAudioHardwareIllegalOperationError.
OSStatus setFormat(UInt32 inDataSize, const void *inData)
{
	AudioStreamBasicDescription format;
	// The data must be exactly one description in size.
	if (!readValue(inDataSize, inData, format))
		return kAudioHardwareBadPropertySizeError;
	const AudioStreamBasicDescription supported = streamFormat(format.mSampleRate);
	if (format.mFormatID != supported.mFormatID || format.mFormatFlags != supported.mFormatFlags ||
	    format.mBytesPerPacket != supported.mBytesPerPacket ||
	    format.mFramesPerPacket != supported.mFramesPerPacket ||
	    format.mBytesPerFrame != supported.mBytesPerFrame ||
	    format.mChannelsPerFrame != supported.mChannelsPerFrame ||
	    format.mBitsPerChannel != supported.mBitsPerChannel)
		return kAudioDeviceUnsupportedFormatError;
	if (format.mSampleRate != kSampleRate44100 && format.mSampleRate != kSampleRate48000)
		return kAudioHardwareIllegalOperationError;
	std::lock_guard lock(gPlugIn_StateMutex);
	// A request for the rate already in use does nothing and still succeeds; a new rate is only
	// requested here, not stored.
	if (format.mSampleRate != gDevice_SampleRate)
		requestSampleRateChange(format.mSampleRate);
	return kAudioHardwareNoError;
}

OSStatus setData(const PropertyQuery &query, UInt32 inDataSize, const void *inData, PropertyChanges &changes)
{
	if (!isStream(query.objectID))
		return kAudioHardwareBadObjectError;
	switch (query.address.mSelector) {
	case kAudioStreamPropertyIsActive: {
		UInt32 value;
		// The value must be exactly four bytes.
		if (!readValue(inDataSize, inData, value))
			return kAudioHardwareBadPropertySizeError;
		std::lock_guard lock(gPlugIn_StateMutex);
		bool &active = activeFlag(query.objectID);
		// Any nonzero value counts as active. A change is reported only when the flag flips, so
		// writing 1 to a stream that is already active reports nothing.
		if (active != (value != 0)) {
			active = value != 0;
			changes.add(kAudioStreamPropertyIsActive);
		}
		return kAudioHardwareNoError;
	}
	case kAudioStreamPropertyVirtualFormat:
	case kAudioStreamPropertyPhysicalFormat:
		return setFormat(inDataSize, inData);
	}
	return kAudioHardwareUnknownPropertyError;
}

} // namespace

// Field order follows PropertyFamily: has, isSettable, dataSize, getData, setData.
const PropertyFamily kStreamProperties = { has, isSettable, dataSize, getData, setData };
