#pragma once

// The five property calls of one family of objects, and the helpers that
// write answers into the caller's buffer.

#include "DriverState.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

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
