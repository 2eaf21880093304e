#pragma once

// The object classes behind the media references.

#include <CoreFoundation/CFRuntime.h>
#include <CoreMediaIO/CMIOHardwarePlugIn.h>

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct __CMSimpleQueue : kel::cf::Object {
	explicit __CMSimpleQueue(int32_t capacity);
	static CFTypeID type();

	const int32_t capacity;
	std::mutex mutex;
	std::deque<const void *> elements;
};

// A 4:2:0 bi-planar buffer. Each plane is a block of its own, rows
// bytesPerRow apart, so that the chroma plane does not follow the luma plane.
struct __CVBuffer : kel::cf::Object {
	__CVBuffer(size_t width, size_t height, uint32_t format, size_t bytesPerRow);
	~__CVBuffer() override;
	static CFTypeID type();

	size_t planeRows(size_t plane) const { return plane == 0 ? height : height / 2; }
	size_t planeBytes(size_t plane) const { return bytesPerRow * planeRows(plane); }

	const size_t width;
	const size_t height;
	const uint32_t format;
	const size_t bytesPerRow;
	std::unique_ptr<uint8_t[]> planes[2];
	std::atomic<int> locks{ 0 };
};

struct __CMFormatDescription : kel::cf::Object {
	__CMFormatDescription(FourCharCode subType, int32_t width, int32_t height);
	bool equals(const Object &other) const override;
	std::string describe() const override;
	static CFTypeID type();

	const FourCharCode subType;
	const int32_t width;
	const int32_t height;
};

struct __CMSampleBuffer : kel::cf::Object {
	__CMSampleBuffer(CVImageBufferRef image, CMFormatDescriptionRef format, const CMSampleTimingInfo &timing,
			 uint64_t sequenceNumber, uint32_t discontinuity);
	~__CMSampleBuffer() override;
	static CFTypeID type();

	const CVImageBufferRef image;
	const CMFormatDescriptionRef format;
	const CMSampleTimingInfo timing;
	const uint64_t sequenceNumber;
	const uint32_t discontinuity;
};
