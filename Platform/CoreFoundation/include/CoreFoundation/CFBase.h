#pragma once

// Our own small stand-in for the Core Foundation object runtime: reference
// counted objects with the create/copy rule. A function whose name holds
// "Create" or "Copy" hands the caller one reference, which the caller
// gives back with CFRelease; a "Get" function hands out a borrowed one.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define CF_EXTERN_C_BEGIN extern "C" {
#define CF_EXTERN_C_END }
#else
#define CF_EXTERN_C_BEGIN
#define CF_EXTERN_C_END
#endif

#define CF_EXPORT __attribute__((visibility("default")))

CF_EXTERN_C_BEGIN

typedef unsigned char Boolean;
typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef unsigned long CFHashCode;
typedef int32_t OSStatus;
typedef uint32_t FourCharCode;
typedef const void *CFTypeRef;

// Allocators are accepted for the shape of the calls; every object comes
// from the default heap.
typedef const struct __CFAllocator *CFAllocatorRef;
#define kCFAllocatorDefault ((CFAllocatorRef)NULL)

typedef struct {
	CFIndex location;
	CFIndex length;
} CFRange;

CF_EXPORT CFTypeRef CFRetain(CFTypeRef object);
CF_EXPORT void CFRelease(CFTypeRef object);
CF_EXPORT CFIndex CFGetRetainCount(CFTypeRef object);
CF_EXPORT CFTypeID CFGetTypeID(CFTypeRef object);
CF_EXPORT Boolean CFEqual(CFTypeRef first, CFTypeRef second);

CF_EXTERN_C_END
