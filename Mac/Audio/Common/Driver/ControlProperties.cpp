/*
 * Answers property queries for the seven control objects, which kindOf groups into volume, mute
 * and selector controls, and applies their writes. entryFor joins the selectors common to every
 * control with those of the control's kind. checkKnown runs before any size, read or write, so
 * volumeOf, muteOf and selectorOf only ever receive IDs of the matching kind. Volume is kept as a
 * scalar in 0..1, and decibel reads and writes convert through scalarToDecibels and
 * decibelsToScalar. Stored values are globals guarded by gPlugIn_StateMutex, and writes report
 * changed selectors through the caller's PropertyChanges.
 */
#include "PropertyFamily.h"

#include <cmath>

namespace {

enum class ControlKind { Volume, Mute, Selector, None };

// Any ID outside the seven controls maps to None, which every entry point turns into a bad-object
// error or false.
ControlKind kindOf(AudioObjectID objectID)
{
	switch (objectID) {
	case kObjectID_Volume_Input_Master:
	case kObjectID_Volume_Output_Master:
		return ControlKind::Volume;
	case kObjectID_Mute_Input_Master:
	case kObjectID_Mute_Output_Master:
		return ControlKind::Mute;
	case kObjectID_DataSource_Input_Master:
	case kObjectID_DataSource_Output_Master:
	case kObjectID_DataDestination_PlayThru_Master:
		return ControlKind::Selector;
	}
	return ControlKind::None;
}

const std::initializer_list<PropertyEntry> kCommonEntries = {
	{ kAudioObjectPropertyBaseClass, false },   { kAudioObjectPropertyClass, false },
	{ kAudioObjectPropertyOwner, false },       { kAudioObjectPropertyOwnedObjects, false },
	{ kAudioControlPropertyScope, false },      { kAudioControlPropertyElement, false },
};
const std::initializer_list<PropertyEntry> kVolumeEntries = {
	{ kAudioLevelControlPropertyScalarValue, true },
	{ kAudioLevelControlPropertyDecibelValue, true },
	{ kAudioLevelControlPropertyDecibelRange, false },
	{ kAudioLevelControlPropertyConvertScalarToDecibels, false },
	{ kAudioLevelControlPropertyConvertDecibelsToScalar, false },
};
const std::initializer_list<PropertyEntry> kMuteEntries = {
	{ kAudioBooleanControlPropertyValue, true },
};
const std::initializer_list<PropertyEntry> kSelectorEntries = {
	{ kAudioSelectorControlPropertyAvailableItems, false },
	{ kAudioSelectorControlPropertyCurrentItem, true },
	{ kAudioSelectorControlPropertyItemName, false },
};

// Common selectors are found for any kind first; a selector of another kind, such as the mute
// value asked of a volume control, yields null.
const PropertyEntry *entryFor(AudioObjectID objectID, AudioObjectPropertySelector selector)
{
	if (const PropertyEntry *entry = findEntry(kCommonEntries, selector))
		return entry;
	switch (kindOf(objectID)) {
	case ControlKind::Volume:
		return findEntry(kVolumeEntries, selector);
	case ControlKind::Mute:
		return findEntry(kMuteEntries, selector);
	case ControlKind::Selector:
		return findEntry(kSelectorEntries, selector);
	case ControlKind::None:
		break;
	}
	return nullptr;
}

// The volume rule: decibels = scalar^2 x 102 - 96.
constexpr Float32 kMinDecibels = -96.0f;
constexpr Float32 kMaxDecibels = 6.0f;

Float32 clampScalar(Float32 scalar)
{
	return std::isnan(scalar) ? 0.0f : std::clamp(scalar, 0.0f, 1.0f);
}

Float32 clampDecibels(Float32 decibels)
{
	// NaN is taken as the floor, -96 dB, so it later converts to a scalar of 0.
	return std::isnan(decibels) ? kMinDecibels : std::clamp(decibels, kMinDecibels, kMaxDecibels);
}

Float32 scalarToDecibels(Float32 scalar)
{
	scalar = clampScalar(scalar);
	// Scalar 0.5 gives 0.25 x 102 - 96 = -70.5 dB; 0 gives -96 and 1 gives 6.
	return scalar * scalar * (kMaxDecibels - kMinDecibels) + kMinDecibels;
}

Float32 decibelsToScalar(Float32 decibels)
{
	decibels = clampDecibels(decibels);
	// Clamping first keeps the root's argument within 0..1; -70.5 dB gives sqrt(25.5 / 102) =
	// sqrt(0.25) = 0.5.
	return std::sqrt((decibels - kMinDecibels) / (kMaxDecibels - kMinDecibels));
}

Float32 &volumeOf(AudioObjectID objectID)
{
	// Every ID other than the input volume gets the output value; only volume IDs arrive here,
	// since only kVolumeEntries holds the selectors that call this.
	return objectID == kObjectID_Volume_Input_Master ? gVolume_Input_Master_Value : gVolume_Output_Master_Value;
}

bool &muteOf(AudioObjectID objectID)
{
	return objectID == kObjectID_Mute_Input_Master ? gMute_Input_Master_Value : gMute_Output_Master_Value;
}

UInt32 &selectorOf(AudioObjectID objectID)
{
	switch (objectID) {
	case kObjectID_DataSource_Input_Master:
		return gDataSource_Input_Master_Value;
	case kObjectID_DataSource_Output_Master:
		return gDataSource_Output_Master_Value;
	}
	// The play-through destination is the fallback for every other ID.
	return gDataDestination_PlayThru_Master_Value;
}

AudioClassID classOf(AudioObjectID objectID)
{
	switch (objectID) {
	case kObjectID_Volume_Input_Master:
	case kObjectID_Volume_Output_Master:
		return kAudioVolumeControlClassID;
	case kObjectID_Mute_Input_Master:
	case kObjectID_Mute_Output_Master:
		return kAudioMuteControlClassID;
	case kObjectID_DataDestination_PlayThru_Master:
		return kAudioDataDestinationControlClassID;
	}
	// Data source is the fallback class, which both data-source IDs reach.
	return kAudioDataSourceControlClassID;
}

AudioClassID baseClassOf(AudioObjectID objectID)
{
	switch (kindOf(objectID)) {
	case ControlKind::Volume:
		return kAudioLevelControlClassID;
	case ControlKind::Mute:
		return kAudioBooleanControlClassID;
	default:
		return kAudioSelectorControlClassID;
	}
}

AudioObjectPropertyScope scopeOf(AudioObjectID objectID)
{
	switch (objectID) {
	case kObjectID_Volume_Input_Master:
	case kObjectID_Mute_Input_Master:
	case kObjectID_DataSource_Input_Master:
		return kAudioObjectPropertyScopeInput;
	case kObjectID_DataDestination_PlayThru_Master:
		return kAudioObjectPropertyScopePlayThrough;
	}
	// The output scope is the fallback, covering the output volume, mute and data source.
	return kAudioObjectPropertyScopeOutput;
}

// A known control and one of its selectors, or the error that says why not.
OSStatus checkKnown(const PropertyQuery &query)
{
	// The object is checked before the selector, so an unknown ID reports a bad object whatever
	// the selector.
	if (kindOf(query.objectID) == ControlKind::None)
		return kAudioHardwareBadObjectError;
	if (!entryFor(query.objectID, query.address.mSelector))
		return kAudioHardwareUnknownPropertyError;
	return kAudioHardwareNoError;
}

bool has(const PropertyQuery &query)
{
	return kindOf(query.objectID) != ControlKind::None && entryFor(query.objectID, query.address.mSelector);
}

OSStatus isSettable(const PropertyQuery &query, Boolean *outIsSettable)
{
	if (kindOf(query.objectID) == ControlKind::None)
		return kAudioHardwareBadObjectError;
	return answerSettable(entryFor(query.objectID, query.address.mSelector), outIsSettable);
}

OSStatus dataSize(const PropertyQuery &query, UInt32 *outDataSize)
{
	if (const OSStatus status = checkKnown(query); status != kAudioHardwareNoError)
		return status;
	// AvailableItems is an empty list and ItemName one CFStringRef; every other control selector,
	// including the Float32 values and both conversions, fits in 4 bytes.
	switch (query.address.mSelector) {
	case kAudioObjectPropertyOwnedObjects:
	case kAudioSelectorControlPropertyAvailableItems:
		*outDataSize = 0;
		break;
	case kAudioLevelControlPropertyDecibelRange:
		*outDataSize = sizeof(AudioValueRange);
		break;
	case kAudioSelectorControlPropertyItemName:
		*outDataSize = sizeof(CFStringRef);
		break;
	default:
		*outDataSize = sizeof(UInt32);
		break;
	}
	return kAudioHardwareNoError;
}

// 'lcsd' and 'lcds' convert the float in the caller's buffer in place.
OSStatus convertInPlace(UInt32 inDataSize, UInt32 *outDataSize, void *outData, Float32 (*convert)(Float32))
{
	Float32 value;
	if (inDataSize < sizeof(value))
		return kAudioHardwareBadPropertySizeError;
	// The input is read from outData, and the result is written back over it;
	// ConvertScalarToDecibels turns 1.0 into 6.0.
	std::memcpy(&value, outData, sizeof(value));
	return answerValue(inDataSize, outDataSize, outData, convert(value));
}

OSStatus getData(const PropertyQuery &query, UInt32 inDataSize, UInt32 *outDataSize, void *outData)
{
	if (const OSStatus status = checkKnown(query); status != kAudioHardwareNoError)
		return status;
	const AudioObjectID id = query.objectID;
	// The triple is base class, class and owner, the owner being the device.
	if (const auto status = answerBasics(query.address.mSelector,
					     { baseClassOf(id), classOf(id), kObjectID_Device }, inDataSize,
					     outDataSize, outData))
		return *status;
	switch (query.address.mSelector) {
	case kAudioObjectPropertyOwnedObjects:
	case kAudioSelectorControlPropertyAvailableItems:
		return answerEmptyList(outDataSize);
	case kAudioControlPropertyScope:
		return answerValue<UInt32>(inDataSize, outDataSize, outData, scopeOf(id));
	case kAudioControlPropertyElement:
		return answerValue<UInt32>(inDataSize, outDataSize, outData, kAudioObjectPropertyElementMain);
	case kAudioLevelControlPropertyScalarValue: {
		std::lock_guard lock(gPlugIn_StateMutex);
		return answerValue<Float32>(inDataSize, outDataSize, outData, volumeOf(id));
	}
	case kAudioLevelControlPropertyDecibelValue: {
		std::lock_guard lock(gPlugIn_StateMutex);
		// Decibels are not stored; each read derives them from the scalar.
		return answerValue<Float32>(inDataSize, outDataSize, outData, scalarToDecibels(volumeOf(id)));
	}
	case kAudioLevelControlPropertyDecibelRange: {
		const AudioValueRange range = { kMinDecibels, kMaxDecibels };
		return answerValue(inDataSize, outDataSize, outData, range);
	}
	case kAudioLevelControlPropertyConvertScalarToDecibels:
		return convertInPlace(inDataSize, outDataSize, outData, scalarToDecibels);
	case kAudioLevelControlPropertyConvertDecibelsToScalar:
		return convertInPlace(inDataSize, outDataSize, outData, decibelsToScalar);
	case kAudioBooleanControlPropertyValue: {
		std::lock_guard lock(gPlugIn_StateMutex);
		return answerValue<UInt32>(inDataSize, outDataSize, outData, muteOf(id) ? 1 : 0);
	}
	case kAudioSelectorControlPropertyCurrentItem: {
		std::lock_guard lock(gPlugIn_StateMutex);
		return answerValue<UInt32>(inDataSize, outDataSize, outData, selectorOf(id));
	}
	case kAudioSelectorControlPropertyItemName:
		// The selectors offer no items, so no item has a name.
		if (query.qualifierSize == sizeof(UInt32) && inDataSize >= sizeof(CFStringRef))
			return kAudioHardwareIllegalOperationError;
		return kAudioHardwareBadPropertySizeError;
	}
	return kAudioHardwareUnknownPropertyError;
}

OSStatus setVolume(AudioObjectID id, bool decibels, UInt32 inDataSize, const void *inData,
		   PropertyChanges &changes)
{
	Float32 value;
	if (!readValue(inDataSize, inData, value))
		return kAudioHardwareBadPropertySizeError;
	// Decibel writes become a clamped scalar, so -70.5 dB stores 0.5 and 20 dB stores 1.0. The
	// comparison uses the clamped value, so writing 1.5 over 1.0 records no change.
	const Float32 scalar = decibels ? decibelsToScalar(value) : clampScalar(value);
	std::lock_guard lock(gPlugIn_StateMutex);
	if (volumeOf(id) != scalar) {
		volumeOf(id) = scalar;
		// Both selectors are reported because the decibel value is derived from the scalar.
		changes.add(kAudioLevelControlPropertyScalarValue);
		changes.add(kAudioLevelControlPropertyDecibelValue);
	}
	return kAudioHardwareNoError;
}

OSStatus setData(const PropertyQuery &query, UInt32 inDataSize, const void *inData, PropertyChanges &changes)
{
	if (const OSStatus status = checkKnown(query); status != kAudioHardwareNoError)
		return status;
	const AudioObjectID id = query.objectID;
	switch (query.address.mSelector) {
	case kAudioLevelControlPropertyScalarValue:
		return setVolume(id, false, inDataSize, inData, changes);
	case kAudioLevelControlPropertyDecibelValue:
		return setVolume(id, true, inDataSize, inData, changes);
	case kAudioBooleanControlPropertyValue: {
		UInt32 value;
		if (!readValue(inDataSize, inData, value))
			return kAudioHardwareBadPropertySizeError;
		std::lock_guard lock(gPlugIn_StateMutex);
		// Any nonzero UInt32 mutes; writing the state already held records no change.
		if (muteOf(id) != (value != 0)) {
			muteOf(id) = value != 0;
			changes.add(kAudioBooleanControlPropertyValue);
		}
		return kAudioHardwareNoError;
	}
	case kAudioSelectorControlPropertyCurrentItem:
		// Reported settable, but there is no other item to choose.
		return inDataSize == sizeof(UInt32) ? kAudioHardwareIllegalOperationError
						    : kAudioHardwareBadPropertySizeError;
	}
	return kAudioHardwareUnknownPropertyError;
}

} // namespace

const PropertyFamily kControlProperties = { has, isSettable, dataSize, getData, setData };
