#pragma once

// Our own stand-in for the pixel buffers of the camera service. Only the
// 4:2:0 bi-planar full-range format is known: plane 0 is luma (height rows
// of width bytes), plane 1 the interleaved chroma (height / 2 rows of width
// bytes). As on the platform, a plane's rows are bytes-per-row apart, which
// may be more than the width; the planes lie apart from each other; and the
// base addresses are given only while the buffer is locked.

#include <CoreFoundation/CoreFoundation.h>

CF_EXTERN_C_BEGIN

typedef int32_t CVReturn;
typedef uint64_t CVOptionFlags;

enum {
	kCVReturnSuccess = 0,
	kCVReturnError = -6660,
	kCVReturnInvalidArgument = -6661,
	kCVReturnAllocationFailed = -6662,
	kCVReturnInvalidPixelFormat = -6680,
	kCVReturnInvalidSize = -6681,
};

enum {
	kCVPixelFormatType_420YpCbCr8BiPlanarFullRange = 0x34323066, // '420f'
};

typedef struct __CVBuffer *CVBufferRef;
typedef CVBufferRef CVImageBufferRef;
typedef CVImageBufferRef CVPixelBufferRef;

// Width and height must be even and positive; attributes are ignored.
CF_EXPORT CVReturn CVPixelBufferCreate(CFAllocatorRef allocator, size_t width, size_t height,
				       uint32_t pixelFormatType, const void *pixelBufferAttributes,
				       CVPixelBufferRef *pixelBufferOut);
CF_EXPORT CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags lockFlags);
CF_EXPORT CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags unlockFlags);
CF_EXPORT uint32_t CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer);
CF_EXPORT size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer);
CF_EXPORT size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer);
CF_EXPORT size_t CVPixelBufferGetPlaneCount(CVPixelBufferRef buffer);
// NULL for a plane that does not exist and while the buffer is not locked.
CF_EXPORT void *CVPixelBufferGetBaseAddressOfPlane(CVPixelBufferRef buffer, size_t plane);
CF_EXPORT size_t CVPixelBufferGetBytesPerRowOfPlane(CVPixelBufferRef buffer, size_t plane);
CF_EXPORT size_t CVPixelBufferGetWidthOfPlane(CVPixelBufferRef buffer, size_t plane);
CF_EXPORT size_t CVPixelBufferGetHeightOfPlane(CVPixelBufferRef buffer, size_t plane);

CF_EXTERN_C_END
