#pragma once

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

typedef const struct __CFString *CFStringRef;
typedef struct __CFString *CFMutableStringRef;
typedef uint32_t CFStringEncoding;

enum {
	kCFStringEncodingASCII = 0x0600,
	kCFStringEncodingUTF8 = 0x08000100,
};

typedef enum {
	kCFCompareLessThan = -1,
	kCFCompareEqualTo = 0,
	kCFCompareGreaterThan = 1,
} CFComparisonResult;

CF_EXPORT CFTypeID CFStringGetTypeID(void);

// A string that lives until the process ends; the same text gives the same
// object. Retain and release do nothing to it.
CF_EXPORT CFStringRef __CFStringMakeConstantString(const char *text);
#define CFSTR(text) __CFStringMakeConstantString("" text "")

// Only UTF-8 and ASCII are known; other encodings give NULL. Text that is
// not valid for the encoding gives NULL.
CF_EXPORT CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char *text,
						CFStringEncoding encoding);
CF_EXPORT CFStringRef CFStringCreateCopy(CFAllocatorRef allocator, CFStringRef string);

// Length in bytes of the UTF-8 text.
CF_EXPORT CFIndex CFStringGetLength(CFStringRef string);

// Copies the text with its terminating NUL; false when the buffer is too
// small (nothing is then written beyond bufferSize).
CF_EXPORT Boolean CFStringGetCString(CFStringRef string, char *buffer, CFIndex bufferSize,
				     CFStringEncoding encoding);
// The string's own NUL-terminated text; valid while the string lives.
CF_EXPORT const char *CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding);

CF_EXPORT CFComparisonResult CFStringCompare(CFStringRef first, CFStringRef second,
					     unsigned long options);

CF_EXTERN_C_END
