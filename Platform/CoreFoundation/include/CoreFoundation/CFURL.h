#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>

CF_EXTERN_C_BEGIN

// File URLs only: a URL here is an absolute file-system path.
typedef const struct __CFURL *CFURLRef;

typedef enum {
	kCFURLPOSIXPathStyle = 0,
} CFURLPathStyle;

CF_EXPORT CFTypeID CFURLGetTypeID(void);
CF_EXPORT CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef path,
						 CFURLPathStyle style, Boolean isDirectory);
CF_EXPORT CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style);
// Writes the NUL-terminated path; false when the buffer is too small.
CF_EXPORT Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase,
						   uint8_t *buffer, CFIndex maxBufferLength);

CF_EXTERN_C_END
