#include "MediaTypes.h"

#include "kel/camera/ServiceState.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr size_t kRowAlignment = 64;
constexpr uint8_t kUnwritten = 0xa5;

// Pixel memory of released buffers, kept for the next buffers of the same
// size as the platform's buffer pools do: a stream makes one buffer of the
// same size 30 times a second, and fresh memory costs a page fault per page.
class PixelMemory
{
public:
	static PixelMemory &shared()
	{
		static PixelMemory *memory = new PixelMemory; // lives until exit
		return *memory;
	}

	std::unique_ptr<uint8_t[]> take(size_t bytes)
	{
		{
			std::lock_guard lock(mutex_);
			auto &blocks = free_[bytes];
			if (!blocks.empty()) {
				auto block = std::move(blocks.back());
				blocks.pop_back();
				return block;
			}
		}
		return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
	}

	void give(size_t bytes, std::unique_ptr<uint8_t[]> block)
	{
		std::lock_guard lock(mutex_);
		auto &blocks = free_[bytes];
		if (blocks.size() < kKeptPerSize)
			blocks.push_back(std::move(block));
	}

private:
	static constexpr size_t kKeptPerSize = 4;
	std::mutex mutex_;
	std::map<size_t, std::vector<std::unique_ptr<uint8_t[]>>> free_;
};

} // namespace

__CVBuffer::__CVBuffer(size_t w, size_t h, uint32_t pixelFormat, size_t rowBytes)
	: Object(type()), width(w), height(h), format(pixelFormat), bytesPerRow(rowBytes)
{
}

__CVBuffer::~__CVBuffer()
{
	for (size_t plane = 0; plane < 2; ++plane)
		if (planes[plane])
			PixelMemory::shared().give(planeBytes(plane), std::move(planes[plane]));
}

CFTypeID __CVBuffer::type()
{
	static const CFTypeID id = kel::cf::registerType("CVPixelBuffer");
	return id;
}

namespace {

__CVBuffer *bufferOf(CVPixelBufferRef buffer)
{
	return const_cast<__CVBuffer *>(kel::cf::cast<__CVBuffer>(buffer, __CVBuffer::type()));
}

} // namespace

CVReturn CVPixelBufferCreate(CFAllocatorRef, size_t width, size_t height, uint32_t pixelFormatType,
			     const void *, CVPixelBufferRef *pixelBufferOut)
{
	if (!pixelBufferOut)
		return kCVReturnInvalidArgument;
	*pixelBufferOut = nullptr;
	if (pixelFormatType != kCVPixelFormatType_420YpCbCr8BiPlanarFullRange)
		return kCVReturnInvalidPixelFormat;
	if (width == 0 || height == 0 || width % 2 || height % 2 || width > 16384 || height > 16384)
		return kCVReturnInvalidSize;

	// Rows aligned as the platform aligns them, after the padding the
	// service was told to add.
	const size_t bytesPerRow = (width + kel::camera::pixelRowPadding() + kRowAlignment - 1) / kRowAlignment *
				   kRowAlignment;
	auto *buffer = new (std::nothrow) __CVBuffer(width, height, pixelFormatType, bytesPerRow);
	if (!buffer)
		return kCVReturnAllocationFailed;
	const bool mark = kel::camera::markNewPixelBuffers();
	for (size_t plane = 0; plane < 2; ++plane) {
		buffer->planes[plane] = PixelMemory::shared().take(buffer->planeBytes(plane));
		if (!buffer->planes[plane]) {
			CFRelease(buffer);
			return kCVReturnAllocationFailed;
		}
		// A new buffer's pixels are undefined until written: whatever the
		// plug-in leaves unwritten shows as a pattern that is no picture.
		if (mark)
			std::memset(buffer->planes[plane].get(), kUnwritten, buffer->planeBytes(plane));
	}
	*pixelBufferOut = buffer;
	return kCVReturnSuccess;
}

CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags)
{
	__CVBuffer *object = bufferOf(buffer);
	if (!object)
		return kCVReturnInvalidArgument;
	++object->locks;
	return kCVReturnSuccess;
}

CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags)
{
	__CVBuffer *object = bufferOf(buffer);
	if (!object)
		return kCVReturnInvalidArgument;
	if (object->locks.fetch_sub(1) <= 0) {
		++object->locks;
		return kCVReturnError;
	}
	return kCVReturnSuccess;
}

uint32_t CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer)
{
	__CVBuffer *object = bufferOf(buffer);
	return object ? object->format : 0;
}

size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer)
{
	__CVBuffer *object = bufferOf(buffer);
	return object ? object->width : 0;
}

size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer)
{
	__CVBuffer *object = bufferOf(buffer);
	return object ? object->height : 0;
}

size_t CVPixelBufferGetPlaneCount(CVPixelBufferRef buffer)
{
	return bufferOf(buffer) ? 2 : 0;
}

void *CVPixelBufferGetBaseAddressOfPlane(CVPixelBufferRef buffer, size_t plane)
{
	// Like the platform's, the address holds only while the buffer is locked.
	__CVBuffer *object = bufferOf(buffer);
	if (!object || plane > 1 || object->locks.load() <= 0)
		return nullptr;
	return object->planes[plane].get();
}

size_t CVPixelBufferGetBytesPerRowOfPlane(CVPixelBufferRef buffer, size_t plane)
{
	__CVBuffer *object = bufferOf(buffer);
	return object && plane <= 1 ? object->bytesPerRow : 0;
}

size_t CVPixelBufferGetWidthOfPlane(CVPixelBufferRef buffer, size_t plane)
{
	__CVBuffer *object = bufferOf(buffer);
	if (!object || plane > 1)
		return 0;
	return plane == 0 ? object->width : object->width / 2;
}

size_t CVPixelBufferGetHeightOfPlane(CVPixelBufferRef buffer, size_t plane)
{
	__CVBuffer *object = bufferOf(buffer);
	if (!object || plane > 1)
		return 0;
	return plane == 0 ? object->height : object->height / 2;
}
