#pragma once

// Our own stand-in for the media types that a camera plug-in hands to the
// camera service: times, simple queues, video format descriptions and
// sample buffers. Objects are Core Foundation objects (CFRetain/CFRelease).

#include <CoreFoundation/CoreFoundation.h>
#include <CoreVideo/CoreVideo.h>

CF_EXTERN_C_BEGIN

typedef const struct __CFDictionary *CFDictionaryRef;

// Status codes of the media calls.
enum {
	kCMSimpleQueueError_AllocationFailed = -12770,
	kCMSimpleQueueError_RequiredParameterMissing = -12771,
	kCMSimpleQueueError_ParameterOutOfRange = -12772,
	kCMSimpleQueueError_QueueIsFull = -12773,
	kCMFormatDescriptionError_InvalidParameter = -12710,
	kCMSampleBufferError_RequiredParameterMissing = -12731,
};

typedef int64_t CMTimeValue;
typedef int32_t CMTimeScale;
typedef int64_t CMTimeEpoch;
typedef uint32_t CMTimeFlags;

enum {
	kCMTimeFlags_Valid = 1u << 0,
};

typedef struct {
	CMTimeValue value;
	CMTimeScale timescale;
	CMTimeFlags flags;
	CMTimeEpoch epoch;
} CMTime;

static inline CMTime CMTimeMake(int64_t value, int32_t timescale)
{
	CMTime time = { value, timescale, kCMTimeFlags_Valid, 0 };
	return time;
}

typedef struct {
	CMTime duration;
	CMTime presentationTimeStamp;
	CMTime decodeTimeStamp;
} CMSampleTimingInfo;

// A queue of pointers with a fixed capacity, safe for one producer and any
// number of consumers at the same time. It does not own its elements.
typedef struct __CMSimpleQueue *CMSimpleQueueRef;

CF_EXPORT OSStatus CMSimpleQueueCreate(CFAllocatorRef allocator, int32_t capacity, CMSimpleQueueRef *queueOut);
// kCMSimpleQueueError_QueueIsFull when the queue holds capacity elements.
CF_EXPORT OSStatus CMSimpleQueueEnqueue(CMSimpleQueueRef queue, const void *element);
// The oldest element, or NULL when the queue is empty.
CF_EXPORT const void *CMSimpleQueueDequeue(CMSimpleQueueRef queue);
CF_EXPORT int32_t CMSimpleQueueGetCount(CMSimpleQueueRef queue);
CF_EXPORT int32_t CMSimpleQueueGetCapacity(CMSimpleQueueRef queue);

typedef FourCharCode CMVideoCodecType;
typedef FourCharCode CMPixelFormatType;

enum {
	kCMVideoCodecType_422YpCbCr8 = 0x32767579, // '2vuy'
};

typedef struct {
	int32_t width;
	int32_t height;
} CMVideoDimensions;

typedef const struct __CMFormatDescription *CMFormatDescriptionRef;
typedef CMFormatDescriptionRef CMVideoFormatDescriptionRef;

// Extensions are accepted for the shape of the call and ignored.
CF_EXPORT OSStatus CMVideoFormatDescriptionCreate(CFAllocatorRef allocator, CMVideoCodecType codecType,
						  int32_t width, int32_t height, CFDictionaryRef extensions,
						  CMVideoFormatDescriptionRef *formatDescriptionOut);
// A description of the buffer's pixel format and size.
CF_EXPORT OSStatus CMVideoFormatDescriptionCreateForImageBuffer(CFAllocatorRef allocator,
								CVImageBufferRef imageBuffer,
								CMVideoFormatDescriptionRef *formatDescriptionOut);
CF_EXPORT FourCharCode CMFormatDescriptionGetMediaSubType(CMFormatDescriptionRef description);
CF_EXPORT CMVideoDimensions CMVideoFormatDescriptionGetDimensions(CMVideoFormatDescriptionRef description);

typedef struct __CMSampleBuffer *CMSampleBufferRef;

CF_EXPORT CFTypeID CMSampleBufferGetTypeID(void);

CF_EXPORT CVImageBufferRef CMSampleBufferGetImageBuffer(CMSampleBufferRef buffer);
CF_EXPORT CMFormatDescriptionRef CMSampleBufferGetFormatDescription(CMSampleBufferRef buffer);
CF_EXPORT CMTime CMSampleBufferGetPresentationTimeStamp(CMSampleBufferRef buffer);
CF_EXPORT CMTime CMSampleBufferGetDecodeTimeStamp(CMSampleBufferRef buffer);
CF_EXPORT CMTime CMSampleBufferGetDuration(CMSampleBufferRef buffer);

CF_EXTERN_C_END
