#pragma once

// What every object that the plug-in publishes answers: the five property
// operations that the plug-in interface forwards to it.

#include <CoreMediaIO/CMIOHardwarePlugIn.h>

#include <cstddef>
#include <cstring>

// "lnam"_4cc: a four-character code as the platform reads it (big-endian).
constexpr uint32_t operator""_4cc(const char *text, size_t length)
{
	return length == 4 ? (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
				     (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]))
			   : throw "a four-character code has four characters";
}

class CMIOObject
{
public:
	virtual ~CMIOObject() = default;

	virtual const char *className() const = 0;

	virtual bool hasPropertyWithAddress(const CMIOObjectPropertyAddress &address) = 0;
	virtual bool isPropertySettableWithAddress(const CMIOObjectPropertyAddress &address) = 0;
	virtual uint32_t getPropertyDataSizeWithAddress(const CMIOObjectPropertyAddress &address,
							uint32_t qualifierDataSize, const void *qualifierData) = 0;
	// Writes nothing and answers kCMIOHardwareBadPropertySizeError when the
	// host's buffer is smaller than the value.
	virtual OSStatus getPropertyDataWithAddress(const CMIOObjectPropertyAddress &address,
						    uint32_t qualifierDataSize, const void *qualifierData,
						    uint32_t dataSize, uint32_t *dataUsed, void *data) = 0;
	virtual OSStatus setPropertyDataWithAddress(const CMIOObjectPropertyAddress &address,
						    uint32_t qualifierDataSize, const void *qualifierData,
						    uint32_t dataSize, const void *data) = 0;

protected:
	// Writes one value into the host's buffer, if it has room for it.
	template<typename T>
	static OSStatus PutValue(const T &value, uint32_t dataSize, uint32_t *dataUsed, void *data)
	{
		if (!data || dataSize < sizeof(T))
			return kCMIOHardwareBadPropertySizeError;
		std::memcpy(data, &value, sizeof(T));
		if (dataUsed)
			*dataUsed = sizeof(T);
		return kCMIOHardwareNoError;
	}

	static OSStatus PutNothing(uint32_t *dataUsed)
	{
		if (dataUsed)
			*dataUsed = 0;
		return kCMIOHardwareNoError;
	}

	// The 32-bit value of a set request, only when the host gave 4 bytes.
	static bool TakeUInt32(uint32_t dataSize, const void *data, uint32_t &value)
	{
		if (!data || dataSize < sizeof(uint32_t))
			return false;
		std::memcpy(&value, data, sizeof value);
		return true;
	}
};
