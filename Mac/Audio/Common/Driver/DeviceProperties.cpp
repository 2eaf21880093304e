/*
 * Answers property queries for the one device object and accepts one write, the nominal sample
 * rate. has() narrows kEntries by scope and element: six selectors exist only in input scope, and
 * element names only for elements 0 to 2. dataSize and getData do not repeat those checks.
 * Owned-object and stream lists depend on the requested scope. A sample-rate write never sets
 * gDevice_SampleRate here; it records the change and asks the host, through the global queue, to
 * carry it out.
 */
#include "PropertyFamily.h"

#include "DeferredCall.h"
#include "NullAudio.h"

namespace {

// Answered the same in every scope, except where has() says otherwise.
const std::initializer_list<PropertyEntry> kEntries = {
	{ kAudioObjectPropertyBaseClass, false },
	{ kAudioObjectPropertyClass, false },
	{ kAudioObjectPropertyOwner, false },
	{ kAudioObjectPropertyName, false },
	{ kAudioObjectPropertyManufacturer, false },
	{ kAudioObjectPropertyOwnedObjects, false },
	{ kAudioObjectPropertyControlList, false },
	{ kAudioObjectPropertyElementName, false },
	{ kAudioDevicePropertyDeviceUID, false },
	{ kAudioDevicePropertyModelUID, false },
	{ kAudioDevicePropertyTransportType, false },
	{ kAudioDevicePropertyRelatedDevices, false },
	{ kAudioDevicePropertyClockDomain, false },
	{ kAudioDevicePropertyDeviceIsAlive, false },
	{ kAudioDevicePropertyDeviceIsRunning, false },
	{ kAudioDevicePropertyIsHidden, false },
	{ kAudioDevicePropertyIcon, false },
	{ kAudioDevicePropertyAvailableNominalSampleRates, false },
	{ kAudioDevicePropertyNominalSampleRate, true },
	{ kAudioDevicePropertyZeroTimeStampPeriod, false },
	{ kAudioDevicePropertyStreams, false },
	{ kAudioDevicePropertyDeviceCanBeDefaultDevice, false },
	{ kAudioDevicePropertyDeviceCanBeDefaultSystemDevice, false },
	{ kAudioDevicePropertyLatency, false },
	{ kAudioDevicePropertySafetyOffset, false },
	{ kAudioDevicePropertyPreferredChannelsForStereo, false },
	{ kAudioDevicePropertyPreferredChannelLayout, false },
};

// Object IDs by scope: the global list is the input and output lists together plus 12, and any
// other scope owns nothing.
const AudioObjectID kOwnedGlobal[] = { 4, 5, 6, 7, 8, 9, 10, 11, 12 };
const AudioObjectID kOwnedInput[] = { 4, 5, 6, 7 };
const AudioObjectID kOwnedOutput[] = { 8, 9, 10, 11 };
const AudioObjectID kControls[] = { 5, 6, 7, 9, 10, 11, 12 };
// Each range has equal minimum and maximum, so only two discrete rates are offered; two ranges of
// two Float64 each take 32 bytes.
const AudioValueRange kSampleRates[] = { { kSampleRate44100, kSampleRate44100 },
					 { kSampleRate48000, kSampleRate48000 } };
const UInt32 kStereoChannels[] = { 1, 2 };

// The fields before the descriptions take 12 bytes and each description 20 (label, flags, three
// Float32 coordinates), so two channels need 12 + 40 = 52.
constexpr UInt32 kChannelLayoutSize =
	UInt32(offsetof(AudioChannelLayout, mChannelDescriptions) + 2 * sizeof(AudioChannelDescription));
static_assert(kChannelLayoutSize == 52);

// has() reports these selectors only in input scope and absent in every other.
bool isInputOnly(AudioObjectPropertySelector selector)
{
	switch (selector) {
	case kAudioDevicePropertyDeviceCanBeDefaultDevice:
	case kAudioDevicePropertyDeviceCanBeDefaultSystemDevice:
	case kAudioDevicePropertyLatency:
	case kAudioDevicePropertySafetyOffset:
	case kAudioDevicePropertyPreferredChannelsForStereo:
	case kAudioDevicePropertyPreferredChannelLayout:
		return true;
	}
	return false;
}

struct IdList {
	const AudioObjectID *items;
	size_t count;
};

IdList ownedObjects(AudioObjectPropertyScope scope)
{
	switch (scope) {
	case kAudioObjectPropertyScopeGlobal:
		return { kOwnedGlobal, std::size(kOwnedGlobal) };
	case kAudioObjectPropertyScopeInput:
		return { kOwnedInput, std::size(kOwnedInput) };
	case kAudioObjectPropertyScopeOutput:
		return { kOwnedOutput, std::size(kOwnedOutput) };
	}
	return { nullptr, 0 };
}

// Only the input stream is published.
size_t streamCount(AudioObjectPropertyScope scope)
{
	return isGlobalOrInput(scope) ? 1 : 0;
}

bool has(const PropertyQuery &query)
{
	if (query.objectID != kObjectID_Device)
		return false;
	const AudioObjectPropertySelector selector = query.address.mSelector;
	if (!findEntry(kEntries, selector))
		return false;
	if (isInputOnly(selector))
		return query.address.mScope == kAudioObjectPropertyScopeInput;
	// Elements 0, 1 and 2 are the ones elementName names specifically; higher elements are
	// reported absent.
	if (selector == kAudioObjectPropertyElementName)
		return query.address.mElement <= 2;
	return true;
}

OSStatus isSettable(const PropertyQuery &query, Boolean *outIsSettable)
{
	if (query.objectID != kObjectID_Device)
		return kAudioHardwareBadObjectError;
	return answerSettable(findEntry(kEntries, query.address.mSelector), outIsSettable);
}

OSStatus dataSize(const PropertyQuery &query, UInt32 *outDataSize)
{
	if (query.objectID != kObjectID_Device)
		return kAudioHardwareBadObjectError;
	switch (query.address.mSelector) {
	case kAudioObjectPropertyName:
	case kAudioObjectPropertyManufacturer:
	case kAudioObjectPropertyElementName:
	case kAudioDevicePropertyDeviceUID:
	case kAudioDevicePropertyModelUID:
	case kAudioDevicePropertyIcon:
		return answerSize(outDataSize, sizeof(CFStringRef));
	case kAudioObjectPropertyOwnedObjects:
		// Global scope gives 9 IDs (36 bytes), input or output 4 IDs (16 bytes), and any other
		// scope 0.
		return answerSize(outDataSize, ownedObjects(query.address.mScope).count * sizeof(AudioObjectID));
	case kAudioObjectPropertyControlList:
		return answerSize(outDataSize, sizeof(kControls));
	case kAudioDevicePropertyAvailableNominalSampleRates:
		return answerSize(outDataSize, sizeof(kSampleRates));
	case kAudioDevicePropertyNominalSampleRate:
		return answerSize(outDataSize, sizeof(Float64));
	case kAudioDevicePropertyStreams:
		// 4 bytes where streamCount gives 1, otherwise 0.
		return answerSize(outDataSize, streamCount(query.address.mScope) * sizeof(AudioObjectID));
	case kAudioDevicePropertyPreferredChannelsForStereo:
		return answerSize(outDataSize, sizeof(kStereoChannels));
	case kAudioDevicePropertyPreferredChannelLayout:
		return answerSize(outDataSize, kChannelLayoutSize);
	default:
		if (!findEntry(kEntries, query.address.mSelector))
			return kAudioHardwareUnknownPropertyError;
		return answerSize(outDataSize, sizeof(UInt32));
	}
}

CFStringRef elementName(AudioObjectPropertyElement element)
{
	switch (element) {
	case 0:
		return CFSTR("MasterElementName");
	case 1:
		return CFSTR("LeftElementName");
	case 2:
		return CFSTR("RightElementName");
	}
	return CFSTR("unknown");
}

OSStatus getIcon(UInt32 inDataSize, UInt32 *outDataSize, void *outData)
{
	if (inDataSize < sizeof(CFURLRef))
		return kAudioHardwareBadPropertySizeError;
	// The bundle is the folder the plug-in was loaded from.
	CFBundleRef bundle = CFBundleGetBundleContainingAddress(reinterpret_cast<const void *>(&NullAudio_Create));
	if (!bundle)
		return kAudioHardwareUnspecifiedError;
	// The URL comes from a Copy call, so its reference passes to the caller along with the value.
	CFURLRef url = CFBundleCopyResourceURL(bundle, CFSTR("DeviceIcon"), CFSTR("icns"), nullptr);
	if (!url)
		return kAudioHardwareUnspecifiedError;
	return answerValue(inDataSize, outDataSize, outData, url);
}

OSStatus getChannelLayout(UInt32 inDataSize, UInt32 *outDataSize, void *outData)
{
	// The layout is built directly in the caller's buffer, so the buffer must hold the full 52
	// bytes.
	if (inDataSize < kChannelLayoutSize)
		return kAudioHardwareBadPropertySizeError;
	auto *layout = static_cast<AudioChannelLayout *>(outData);
	layout->mChannelLayoutTag = kAudioChannelLayoutTag_UseChannelDescriptions;
	layout->mChannelBitmap = 0;
	layout->mNumberChannelDescriptions = 2;
	for (UInt32 i = 0; i < 2; i++) {
		AudioChannelDescription &description = layout->mChannelDescriptions[i];
		// Left + 0 and Left + 1 give the left and right labels.
		description.mChannelLabel = kAudioChannelLabel_Left + i;
		description.mChannelFlags = 0;
		description.mCoordinates[0] = description.mCoordinates[1] = description.mCoordinates[2] = 0.0f;
	}
	// Only the size remains to be reported, since the data is already written in place.
	return answerSize(outDataSize, kChannelLayoutSize);
}

OSStatus getData(const PropertyQuery &query, UInt32 inDataSize, UInt32 *outDataSize, void *outData)
{
	if (query.objectID != kObjectID_Device)
		return kAudioHardwareBadObjectError;
	if (const auto status = answerBasics(query.address.mSelector,
					     { kAudioObjectClassID, kAudioDeviceClassID, kObjectID_PlugIn }, inDataSize,
					     outDataSize, outData))
		return *status;
	switch (query.address.mSelector) {
	case kAudioObjectPropertyName:
		return answerValue(inDataSize, outDataSize, outData, CFSTR("DeviceName"));
	case kAudioObjectPropertyManufacturer:
		return answerValue(inDataSize, outDataSize, outData, CFSTR("ManufacturerName"));
	case kAudioObjectPropertyOwnedObjects: {
		const IdList owned = ownedObjects(query.address.mScope);
		return answerList(inDataSize, outDataSize, outData, owned.items, owned.count);
	}
	case kAudioObjectPropertyControlList:
		return answerList(inDataSize, outDataSize, outData, kControls, std::size(kControls));
	case kAudioObjectPropertyElementName:
		return answerValue(inDataSize, outDataSize, outData, elementName(query.address.mElement));
	case kAudioDevicePropertyDeviceUID:
		return answerValue(inDataSize, outDataSize, outData, CFSTR("KELAudioDevice_UID2"));
	case kAudioDevicePropertyModelUID:
		return answerValue(inDataSize, outDataSize, outData, CFSTR("KELAudioDevice_ModelUID2"));
	case kAudioDevicePropertyTransportType:
		return answerValue<UInt32>(inDataSize, outDataSize, outData, kAudioDeviceTransportTypeVirtual);
	case kAudioDevicePropertyRelatedDevices: {
		// The device lists only itself as related.
		const AudioObjectID related[] = { kObjectID_Device };
		return answerList(inDataSize, outDataSize, outData, related, 1);
	}
	case kAudioDevicePropertyClockDomain:
	case kAudioDevicePropertyIsHidden:
	case kAudioDevicePropertyLatency:
	case kAudioDevicePropertySafetyOffset:
		return answerValue<UInt32>(inDataSize, outDataSize, outData, 0);
	case kAudioDevicePropertyDeviceIsAlive:
	case kAudioDevicePropertyDeviceCanBeDefaultDevice:
	case kAudioDevicePropertyDeviceCanBeDefaultSystemDevice:
		return answerValue<UInt32>(inDataSize, outDataSize, outData, 1);
	case kAudioDevicePropertyDeviceIsRunning: {
		std::lock_guard lock(gPlugIn_StateMutex);
		// Any positive IO count reads as running.
		return answerValue<UInt32>(inDataSize, outDataSize, outData, gDevice_IOIsRunning > 0 ? 1 : 0);
	}
	case kAudioDevicePropertyIcon:
		return getIcon(inDataSize, outDataSize, outData);
	case kAudioDevicePropertyAvailableNominalSampleRates:
		return answerList(inDataSize, outDataSize, outData, kSampleRates, std::size(kSampleRates));
	case kAudioDevicePropertyNominalSampleRate: {
		std::lock_guard lock(gPlugIn_StateMutex);
		return answerValue<Float64>(inDataSize, outDataSize, outData, gDevice_SampleRate);
	}
	case kAudioDevicePropertyZeroTimeStampPeriod:
		return answerValue<UInt32>(inDataSize, outDataSize, outData, kDevice_ZeroTimeStampPeriod);
	case kAudioDevicePropertyStreams: {
		const AudioObjectID streams[] = { kObjectID_Stream_Input };
		// The list holds the input stream, but streamCount cuts it to zero entries in scopes it
		// rejects.
		return answerList(inDataSize, outDataSize, outData, streams, streamCount(query.address.mScope));
	}
	case kAudioDevicePropertyPreferredChannelsForStereo:
		return answerList(inDataSize, outDataSize, outData, kStereoChannels, std::size(kStereoChannels));
	case kAudioDevicePropertyPreferredChannelLayout:
		return getChannelLayout(inDataSize, outDataSize, outData);
	}
	return kAudioHardwareUnknownPropertyError;
}

OSStatus setData(const PropertyQuery &query, UInt32 inDataSize, const void *inData, PropertyChanges &changes)
{
	if (query.objectID != kObjectID_Device)
		return kAudioHardwareBadObjectError;
	if (query.address.mSelector != kAudioDevicePropertyNominalSampleRate)
		return kAudioHardwareUnknownPropertyError;

	Float64 rate;
	if (!readValue(inDataSize, inData, rate))
		return kAudioHardwareBadPropertySizeError;
	// Exact comparison: only the two rates in kSampleRates pass, so 44100.5 is refused.
	if (rate != kSampleRate44100 && rate != kSampleRate48000)
		return kAudioHardwareIllegalOperationError;
	std::lock_guard lock(gPlugIn_StateMutex);
	// A rate equal to the current one records nothing and sends no request.
	if (rate != gDevice_SampleRate) {
		changes.add(kAudioDevicePropertyNominalSampleRate);
		// The rate changes when the host carries the change out.
		requestSampleRateChange(rate);
	}
	return kAudioHardwareNoError;
}

} // namespace

// Positional aggregate: the five functions must follow the order of PropertyFamily's members.
const PropertyFamily kDeviceProperties = { has, isSettable, dataSize, getData, setData };
