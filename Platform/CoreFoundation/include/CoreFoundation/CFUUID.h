#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>

CF_EXTERN_C_BEGIN

typedef const struct __CFUUID *CFUUIDRef;

typedef struct {
	uint8_t byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7;
	uint8_t byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15;
} CFUUIDBytes;

CF_EXPORT CFTypeID CFUUIDGetTypeID(void);

// One object per value for the life of the process (not to be released).
CF_EXPORT CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef allocator,
						   uint8_t byte0, uint8_t byte1, uint8_t byte2, uint8_t byte3,
						   uint8_t byte4, uint8_t byte5, uint8_t byte6, uint8_t byte7,
						   uint8_t byte8, uint8_t byte9, uint8_t byte10, uint8_t byte11,
						   uint8_t byte12, uint8_t byte13, uint8_t byte14, uint8_t byte15);

CF_EXPORT CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef allocator, CFUUIDBytes bytes);
// Accepts the text form "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in either case; NULL otherwise.
CF_EXPORT CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef allocator, CFStringRef text);
CF_EXPORT CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);
// Upper-case text form "30010C1C-93BF-11D8-8B5B-000A95AF9C6A".
CF_EXPORT CFStringRef CFUUIDCreateString(CFAllocatorRef allocator, CFUUIDRef uuid);

CF_EXTERN_C_END
