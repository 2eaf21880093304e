/*
 * Implements video format descriptions: objects holding a four-character subtype plus width and
 * height, made either from given values or from a pixel buffer's format and size. The getters read
 * them back and give zero values when the reference is not a format description. Two descriptions
 * compare equal by value, and describe() prints them.
 */
#include "MediaTypes.h"

#include <string>

__CMFormatDescription::__CMFormatDescription(FourCharCode code, int32_t w, int32_t h)
	: Object(type()), subType(code), width(w), height(h)
{
}

bool __CMFormatDescription::equals(const Object &other) const
{
	const auto &description = static_cast<const __CMFormatDescription &>(other);
	// Equality is by value, so two descriptions created separately for the same format and size
	// compare equal.
	return subType == description.subType && width == description.width && height == description.height;
}

std::string __CMFormatDescription::describe() const
{
	std::string code;
	// The code is printed most significant byte first, so subtype 0x34323066 at 640 by 480 reads
	// "'420f' 640x480".
	for (int shift = 24; shift >= 0; shift -= 8)
		code.push_back(char((subType >> shift) & 0xff));
	return "'" + code + "' " + std::to_string(width) + "x" + std::to_string(height);
}

CFTypeID __CMFormatDescription::type()
{
	// The type is registered once, on the first call, and every later call gives the same ID.
	static const CFTypeID id = kel::cf::registerType("CMFormatDescription");
	return id;
}

namespace {

const __CMFormatDescription *descriptionOf(CMFormatDescriptionRef description)
{
	return kel::cf::cast<__CMFormatDescription>(description, __CMFormatDescription::type());
}

} // namespace

OSStatus CMVideoFormatDescriptionCreate(CFAllocatorRef, CMVideoCodecType codecType, int32_t width, int32_t height,
					CFDictionaryRef, CMVideoFormatDescriptionRef *formatDescriptionOut)
{
	if (!formatDescriptionOut)
		return kCMFormatDescriptionError_InvalidParameter;
	*formatDescriptionOut = nullptr;
	// The out pointer is already null here, so a zero or negative size returns an error and leaves
	// no object behind.
	if (width <= 0 || height <= 0)
		return kCMFormatDescriptionError_InvalidParameter;
	*formatDescriptionOut = new __CMFormatDescription(codecType, width, height);
	return 0;
}

OSStatus CMVideoFormatDescriptionCreateForImageBuffer(CFAllocatorRef allocator, CVImageBufferRef imageBuffer,
						      CMVideoFormatDescriptionRef *formatDescriptionOut)
{
	if (!formatDescriptionOut)
		return kCMFormatDescriptionError_InvalidParameter;
	*formatDescriptionOut = nullptr;
	if (CFGetTypeID(imageBuffer) != __CVBuffer::type())
		return kCMFormatDescriptionError_InvalidParameter;
	// The subtype comes from the buffer's pixel format. Pixel buffers are at most 16384 pixels
	// each way, so the int32_t casts keep the size intact.
	return CMVideoFormatDescriptionCreate(allocator, CVPixelBufferGetPixelFormatType(imageBuffer),
					      int32_t(CVPixelBufferGetWidth(imageBuffer)),
					      int32_t(CVPixelBufferGetHeight(imageBuffer)), nullptr,
					      formatDescriptionOut);
}

FourCharCode CMFormatDescriptionGetMediaSubType(CMFormatDescriptionRef description)
{
	const auto *object = descriptionOf(description);
	return object ? object->subType : 0;
}

CMVideoDimensions CMVideoFormatDescriptionGetDimensions(CMVideoFormatDescriptionRef description)
{
	const auto *object = descriptionOf(description);
	// A reference that is not a format description gives 0 by 0.
	return object ? CMVideoDimensions{ object->width, object->height } : CMVideoDimensions{ 0, 0 };
}
