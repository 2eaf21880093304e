/*
 * Builds sample buffers that bundle a pixel buffer, its format description, a copy of the timing
 * info, a sequence number and discontinuity flags. Creation checks the types and retains the image
 * and the format, and destruction releases them, so both live at least as long as the sample
 * buffer. Each getter gives zero, null or an invalid time when the reference is not a sample
 * buffer.
 */
#include "MediaTypes.h"

__CMSampleBuffer::__CMSampleBuffer(CVImageBufferRef imageBuffer, CMFormatDescriptionRef description,
				   const CMSampleTimingInfo &timingInfo, uint64_t sequence, uint32_t flags)
	: Object(type()), image(imageBuffer), format(description), timing(timingInfo), sequenceNumber(sequence),
	  discontinuity(flags)
{
	// Because these retains are taken, a caller may release its own references to the image and
	// the format once the sample buffer exists.
	CFRetain(image);
	CFRetain(format);
}

__CMSampleBuffer::~__CMSampleBuffer()
{
	CFRelease(format);
	CFRelease(image);
}

CFTypeID __CMSampleBuffer::type()
{
	static const CFTypeID id = kel::cf::registerType("CMSampleBuffer");
	return id;
}

CFTypeID CMSampleBufferGetTypeID(void)
{
	return __CMSampleBuffer::type();
}

namespace {

const __CMSampleBuffer *sampleOf(CMSampleBufferRef buffer)
{
	return kel::cf::cast<__CMSampleBuffer>(buffer, __CMSampleBuffer::type());
}

// All fields are zero, including the flags, so the valid flag is clear and this time counts as
// invalid.
const CMTime kInvalidTime = { 0, 0, 0, 0 };

} // namespace

OSStatus CMIOSampleBufferCreateForImageBuffer(CFAllocatorRef, CVImageBufferRef imageBuffer,
					      CMFormatDescriptionRef formatDescription,
					      const CMSampleTimingInfo *sampleTimingInfo, uint64_t sequenceNumber,
					      uint32_t discontinuityFlags, CMSampleBufferRef *sampleBufferOut)
{
	if (!sampleBufferOut)
		return kCMSampleBufferError_RequiredParameterMissing;
	*sampleBufferOut = nullptr;
	// Every wrong or missing input gives the same status, and the out pointer stays null. The
	// timing is copied, so the caller's struct need not outlive the call.
	if (CFGetTypeID(imageBuffer) != __CVBuffer::type() ||
	    CFGetTypeID(formatDescription) != __CMFormatDescription::type() || !sampleTimingInfo)
		return kCMSampleBufferError_RequiredParameterMissing;
	*sampleBufferOut = new __CMSampleBuffer(imageBuffer, formatDescription, *sampleTimingInfo, sequenceNumber,
						discontinuityFlags);
	return 0;
}

uint64_t CMIOSampleBufferGetSequenceNumber(CMSampleBufferRef buffer)
{
	const auto *object = sampleOf(buffer);
	// A sequence number of 0 cannot be told apart from a reference that is not a sample buffer.
	return object ? object->sequenceNumber : 0;
}

uint32_t CMIOSampleBufferGetDiscontinuityFlags(CMSampleBufferRef buffer)
{
	const auto *object = sampleOf(buffer);
	return object ? object->discontinuity : 0;
}

CVImageBufferRef CMSampleBufferGetImageBuffer(CMSampleBufferRef buffer)
{
	const auto *object = sampleOf(buffer);
	// This is the sample buffer's own reference, returned without an added retain. A caller
	// keeping the image past the sample buffer's life must retain it.
	return object ? object->image : nullptr;
}

CMFormatDescriptionRef CMSampleBufferGetFormatDescription(CMSampleBufferRef buffer)
{
	const auto *object = sampleOf(buffer);
	return object ? object->format : nullptr;
}

CMTime CMSampleBufferGetPresentationTimeStamp(CMSampleBufferRef buffer)
{
	const auto *object = sampleOf(buffer);
	return object ? object->timing.presentationTimeStamp : kInvalidTime;
}

CMTime CMSampleBufferGetDecodeTimeStamp(CMSampleBufferRef buffer)
{
	const auto *object = sampleOf(buffer);
	return object ? object->timing.decodeTimeStamp : kInvalidTime;
}

CMTime CMSampleBufferGetDuration(CMSampleBufferRef buffer)
{
	const auto *object = sampleOf(buffer);
	return object ? object->timing.duration : kInvalidTime;
}
