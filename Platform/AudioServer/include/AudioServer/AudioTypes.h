#pragma once

// Plain value types that the audio server and its plug-ins exchange. Each
// record has the exact size and layout the plug-in interface fixes; the
// static_asserts below keep it so.

#include <CoreFoundation/CoreFoundation.h>

#include <stdint.h>
#include <sys/types.h>

typedef uint8_t UInt8;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef float Float32;
typedef double Float64;

typedef UInt32 AudioObjectID;
typedef UInt32 AudioClassID;
typedef UInt32 AudioObjectPropertySelector;
typedef UInt32 AudioObjectPropertyScope;
typedef UInt32 AudioObjectPropertyElement;
typedef UInt32 AudioFormatID;
typedef UInt32 AudioFormatFlags;
typedef UInt32 AudioChannelLabel;
typedef UInt32 AudioChannelLayoutTag;
typedef UInt32 AudioChannelFlags;
typedef UInt32 AudioChannelBitmap;
typedef CFTypeRef CFPropertyListRef;
typedef const struct __CFDictionary *CFDictionaryRef;

// Codes of four characters, packed big-endian: 'abcd' is 0x61626364.
#ifdef __cplusplus
constexpr UInt32 AudioFourCC(const char (&code)[5])
{
	return (UInt32(UInt8(code[0])) << 24) | (UInt32(UInt8(code[1])) << 16) |
	       (UInt32(UInt8(code[2])) << 8) | UInt32(UInt8(code[3]));
}
#endif

typedef struct AudioObjectPropertyAddress {
	AudioObjectPropertySelector mSelector;
	AudioObjectPropertyScope mScope;
	AudioObjectPropertyElement mElement;
} AudioObjectPropertyAddress;

typedef struct AudioValueRange {
	Float64 mMinimum;
	Float64 mMaximum;
} AudioValueRange;

// One linear PCM (or other) stream format.
typedef struct AudioStreamBasicDescription {
	Float64 mSampleRate;
	AudioFormatID mFormatID;
	AudioFormatFlags mFormatFlags;
	UInt32 mBytesPerPacket;
	UInt32 mFramesPerPacket;
	UInt32 mBytesPerFrame;
	UInt32 mChannelsPerFrame;
	UInt32 mBitsPerChannel;
	UInt32 mReserved;
} AudioStreamBasicDescription;

// A format that a stream offers over a range of sample rates.
typedef struct AudioStreamRangedDescription {
	AudioStreamBasicDescription mFormat;
	AudioValueRange mSampleRateRange;
} AudioStreamRangedDescription;

typedef struct AudioChannelDescription {
	AudioChannelLabel mChannelLabel;
	AudioChannelFlags mChannelFlags;
	Float32 mCoordinates[3];
} AudioChannelDescription;

// Variable length: mNumberChannelDescriptions descriptions follow the head,
// so a layout of n channels takes 12 + 20 n bytes.
typedef struct AudioChannelLayout {
	AudioChannelLayoutTag mChannelLayoutTag;
	AudioChannelBitmap mChannelBitmap;
	UInt32 mNumberChannelDescriptions;
	AudioChannelDescription mChannelDescriptions[1];
} AudioChannelLayout;

// A point on a device's timeline.
typedef struct AudioTimeStamp {
	Float64 mSampleTime;
	UInt64 mHostTime;
	Float64 mRateScalar;
	UInt64 mWordClockTime;
	UInt32 mFlags;
	UInt32 mReserved;
} AudioTimeStamp;

static_assert(sizeof(AudioObjectPropertyAddress) == 12, "property address is 12 bytes");
static_assert(sizeof(AudioValueRange) == 16, "value range is 16 bytes");
static_assert(sizeof(AudioStreamBasicDescription) == 40, "stream format is 40 bytes");
static_assert(sizeof(AudioStreamRangedDescription) == 56, "ranged format is 56 bytes");
static_assert(sizeof(AudioChannelDescription) == 20, "channel description is 20 bytes");
static_assert(sizeof(AudioChannelLayout) == 32, "channel layout head with one description is 32 bytes");
