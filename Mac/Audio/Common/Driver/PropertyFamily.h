#pragma once

// The five property calls of one family of objects, and the helpers that
// write answers into the caller's buffer.

#include "DriverState.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>

struct PropertyQuery {
	AudioObjectID objectID;
	pid_t clientPID;
	const AudioObjectPropertyAddress &address;
	UInt32 qualifierSize;
	const void *qualifier;
};

// Addresses a setter reports as changed; the dispatcher tells the host.
struct PropertyChanges {
	UInt32 count = 0;
	AudioObjectPropertyAddress addresses[2]{};

	void add(AudioObjectPropertySelector selector)
	{
		if (count < 2)
			addresses[count++] = { selector, kAudioObjectPropertyScopeGlobal,
					       kAudioObjectPropertyElementMain };
	}
};

struct PropertyFamily {
	bool (*has)(const PropertyQuery &query);
	OSStatus (*isSettable)(const PropertyQuery &query, Boolean *outIsSettable);
	OSStatus (*dataSize)(const PropertyQuery &query, UInt32 *outDataSize);
	OSStatus (*getData)(const PropertyQuery &query, UInt32 inDataSize, UInt32 *outDataSize, void *outData);
	OSStatus (*setData)(const PropertyQuery &query, UInt32 inDataSize, const void *inData,
			    PropertyChanges &changes);
};

extern const PropertyFamily kPlugInProperties;
extern const PropertyFamily kBoxProperties;
extern const PropertyFamily kDeviceProperties;
extern const PropertyFamily kStreamProperties;
extern const PropertyFamily kControlProperties;

// One known selector of an object: whether it can be set.
struct PropertyEntry {
	AudioObjectPropertySelector selector;
	bool settable;
};

inline const PropertyEntry *findEntry(std::initializer_list<PropertyEntry> entries,
				      AudioObjectPropertySelector selector)
{
	for (const PropertyEntry &entry : entries)
		if (entry.selector == selector)
			return &entry;
	return nullptr;
}

// Whether a known selector can be set; an unknown one is an error.
inline OSStatus answerSettable(const PropertyEntry *entry, Boolean *outIsSettable)
{
	if (!entry)
		return kAudioHardwareUnknownPropertyError;
	*outIsSettable = entry->settable;
	return kAudioHardwareNoError;
}

inline OSStatus answerSize(UInt32 *outDataSize, size_t size)
{
	*outDataSize = UInt32(size);
	return kAudioHardwareNoError;
}

// A list that has no items right now.
inline OSStatus answerEmptyList(UInt32 *outDataSize)
{
	return answerSize(outDataSize, 0);
}

// A single value needs a buffer at least as large as itself.
template<typename T>
OSStatus answerValue(UInt32 inDataSize, UInt32 *outDataSize, void *outData, const T &value)
{
	if (inDataSize < sizeof(T))
		return kAudioHardwareBadPropertySizeError;
	std::memcpy(outData, &value, sizeof(T));
	*outDataSize = sizeof(T);
	return kAudioHardwareNoError;
}

// A list is answered with as many items as fit.
template<typename T>
OSStatus answerList(UInt32 inDataSize, UInt32 *outDataSize, void *outData, const T *items, size_t count)
{
	const size_t fitting = std::min<size_t>(count, inDataSize / sizeof(T));
	if (fitting > 0)
		std::memcpy(outData, items, fitting * sizeof(T));
	*outDataSize = UInt32(fitting * sizeof(T));
	return kAudioHardwareNoError;
}

// What every object tells about itself.
struct ObjectBasics {
	AudioClassID baseClass;
	AudioClassID objectClass;
	AudioObjectID owner;
};

// The answer when the selector asks for one of the basics; nothing for any
// other selector, which is left to the caller.
inline std::optional<OSStatus> answerBasics(AudioObjectPropertySelector selector, const ObjectBasics &basics,
					    UInt32 inDataSize, UInt32 *outDataSize, void *outData)
{
	switch (selector) {
	case kAudioObjectPropertyBaseClass:
		return answerValue<AudioClassID>(inDataSize, outDataSize, outData, basics.baseClass);
	case kAudioObjectPropertyClass:
		return answerValue<AudioClassID>(inDataSize, outDataSize, outData, basics.objectClass);
	case kAudioObjectPropertyOwner:
		return answerValue<AudioObjectID>(inDataSize, outDataSize, outData, basics.owner);
	}
	return std::nullopt;
}

template<typename T>
bool readValue(UInt32 inDataSize, const void *inData, T &value)
{
	if (inDataSize != sizeof(T))
		return false;
	std::memcpy(&value, inData, sizeof(T));
	return true;
}

inline bool isGlobalOrInput(AudioObjectPropertyScope scope)
{
	return scope == kAudioObjectPropertyScopeGlobal || scope == kAudioObjectPropertyScopeInput;
}

// The string reference a translation or custom property was given as its
// qualifier, or nothing when the qualifier is missing or of the wrong size.
inline bool qualifierString(const PropertyQuery &query, CFStringRef &string)
{
	if (query.qualifier == nullptr || query.qualifierSize != sizeof(CFStringRef))
		return false;
	std::memcpy(&string, query.qualifier, sizeof(CFStringRef));
	return true;
}

// Whether a string reference holds exactly the given text.
bool stringEquals(CFStringRef string, const char *text);

// A short description of a value for the system log.
std::string describeReference(CFTypeRef value);
