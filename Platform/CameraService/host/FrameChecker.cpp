/*
 * Verifies the frames a camera plug-in delivers against what the streaming program painted. check
 * first rejects a wrong pixel format, size, plane count or row stride, then checkTiming compares
 * duration, time base and sequence with the previous accepted frame held in last_. It then hashes
 * both planes of the locked pixel buffer. If a frame number can be read from the luma plane, the
 * hash must equal that frame's painted picture, which expectedChecksum computes and caches per
 * number; otherwise it must equal the hash of an all-zero picture. A Verdict carries the frame
 * number or kZeroFrame, and any fault text is prefixed with the buffer's sequence number.
 */
#include "kel/camera/FrameChecker.h"

#include <fmt/format.h>

#include <cstring>
#include <vector>

namespace kel::camera {

namespace {

// Bi-planar 8-bit 4:2:0 full range: a luma plane of width by height bytes and a chroma plane with
// half as many rows, which pictureChecksum relies on.
constexpr uint32_t kPixelFormat = kCVPixelFormatType_420YpCbCr8BiPlanarFullRange;
constexpr int32_t kTimeScale = 3000;
// A duration of 100 on a time base of 3000 gives each frame 1/30 second, and checkTiming requires
// exactly this pair.
constexpr int64_t kFrameDuration = 100;
// Checksums of this many frame numbers are kept: the plug-in shows a frame
// at most a little after the streaming program sent it.
constexpr size_t kKeptChecksums = 256;

// FNV-1a over 8-byte words, row by row: only the picture, not the padding
// after each row.
uint64_t mixRows(uint64_t hash, const uint8_t *plane, size_t rows, size_t width, size_t bytesPerRow)
{
	constexpr uint64_t kPrime = 0x100000001b3ull;
	for (size_t row = 0; row < rows; ++row) {
		const uint8_t *bytes = plane + row * bytesPerRow;
		size_t at = 0;
		// Whole 8-byte words go first, and memcpy reads them without needing alignment; with a
		// width of 13, one word covers bytes 0 to 7 and the tail loop mixes bytes 8 to 12 one at a
		// time.
		for (; at + 8 <= width; at += 8) {
			uint64_t word;
			std::memcpy(&word, bytes + at, sizeof word);
			hash = (hash ^ word) * kPrime;
		}
		for (; at < width; ++at)
			hash = (hash ^ bytes[at]) * kPrime;
	}
	return hash;
}

uint64_t pictureChecksum(const uint8_t *luma, size_t lumaBytesPerRow, const uint8_t *chroma,
			 size_t chromaBytesPerRow, size_t width, size_t height)
{
	const uint64_t hash = mixRows(0xcbf29ce484222325ull, luma, height, width, lumaBytesPerRow);
	// The chroma plane has height / 2 rows but the same width in bytes as luma, since Cb and Cr
	// alternate within each row.
	return mixRows(hash, chroma, height / 2, width, chromaBytesPerRow);
}

std::string fourChars(uint32_t code)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8)
		text.push_back(char((code >> shift) & 0xff));
	return text;
}

} // namespace

FrameChecker::FrameChecker(size_t width, size_t height)
	: width_(width), height_(height), painter_(int(width), int(height))
{
	const std::vector<uint8_t> zeros(width);
	// A stride of 0 makes every row read the same zero row, so one row of width bytes stands in
	// for whole all-zero planes.
	zeroChecksum_ = pictureChecksum(zeros.data(), 0, zeros.data(), 0, width, height);
}

std::optional<std::pair<size_t, size_t>> FrameChecker::streamSize(const PlugInHost &host)
{
	auto description = host.getObject(host.streamId(), kCMIOStreamPropertyFormatDescription);
	if (!description)
		return std::nullopt;
	const auto dimensions = CMVideoFormatDescriptionGetDimensions(static_cast<CMFormatDescriptionRef>(*description));
	CFRelease(*description);
	if (dimensions.width <= 0 || dimensions.height <= 0)
		return std::nullopt;
	return std::pair{ size_t(dimensions.width), size_t(dimensions.height) };
}

uint64_t FrameChecker::expectedChecksum(int64_t frame)
{
	if (auto found = checksums_.find(frame); found != checksums_.end())
		return found->second;
	const auto &bytes = painter_.paint(frame);
	// The painter's output is tightly packed, with luma rows of width bytes followed by chroma
	// starting at width * height.
	const uint64_t checksum =
		pictureChecksum(bytes.data(), width_, bytes.data() + width_ * height_, width_, width_, height_);
	// Once kKeptChecksums entries are held, the first entry is dropped before adding, so the cache
	// stays bounded.
	if (checksums_.size() >= kKeptChecksums)
		checksums_.erase(checksums_.begin());
	checksums_.emplace(frame, checksum);
	return checksum;
}

std::string FrameChecker::checkTiming(const DeliveredFrame &frame) const
{
	if (frame.duration.value != kFrameDuration || frame.duration.timescale != kTimeScale)
		return fmt::format("duration {}/{}, not {}/{}", frame.duration.value, frame.duration.timescale,
				   kFrameDuration, kTimeScale);
	if (frame.presentationTime.timescale != kTimeScale)
		return fmt::format("presentation time on a time base of {}", frame.presentationTime.timescale);
	if (frame.decodeTime.value != frame.presentationTime.value ||
	    frame.decodeTime.timescale != frame.presentationTime.timescale)
		return "decode time differs from presentation time";
	if (!last_)
		return {};
	// Sequence numbers must rise by exactly one, wrapping from UINT64_MAX to 0.
	const uint64_t expected = last_->sequenceNumber == UINT64_MAX ? 0 : last_->sequenceNumber + 1;
	if (frame.sequenceNumber != expected)
		return fmt::format("sequence number {} after {}", frame.sequenceNumber, last_->sequenceNumber);
	if (frame.presentationTime.value <= last_->presentationTime.value)
		return fmt::format("presentation time {} after {}", frame.presentationTime.value,
				   last_->presentationTime.value);
	return {};
}

FrameChecker::Verdict FrameChecker::check(const DeliveredFrame &frame, CVPixelBufferRef pixels)
{
	auto fault = [&](const std::string &text) {
		return Verdict{ kZeroFrame, fmt::format("buffer {}: {}", frame.sequenceNumber, text) };
	};
	if (frame.pixelFormat != kPixelFormat || frame.descriptionSubType != kPixelFormat)
		return fault(fmt::format("pixel format '{}' described as '{}', not '{}'", fourChars(frame.pixelFormat),
					 fourChars(frame.descriptionSubType), fourChars(kPixelFormat)));
	if (frame.width != width_ || frame.height != height_ || frame.planeCount != 2)
		return fault(fmt::format("{} x {} in {} planes, not {} x {} in 2", frame.width, frame.height,
					 frame.planeCount, width_, height_));
	if (frame.bytesPerRow[0] < width_ || frame.bytesPerRow[1] < width_)
		return fault(fmt::format("bytes per row {} and {} for a width of {}", frame.bytesPerRow[0],
					 frame.bytesPerRow[1], width_));
	if (std::string timing = checkTiming(frame); !timing.empty())
		return fault(timing);
	// This is recorded before the pixel checks, so a frame with wrong pixels still sets the
	// sequence and time that the next frame is judged against.
	last_ = frame;

	const auto *luma = static_cast<const uint8_t *>(CVPixelBufferGetBaseAddressOfPlane(pixels, 0));
	const auto *chroma = static_cast<const uint8_t *>(CVPixelBufferGetBaseAddressOfPlane(pixels, 1));
	if (!luma || !chroma)
		return fault("no base address while locked");
	// The buffer's own strides are used, so any padding after each row is left out of the hash.
	const uint64_t checksum =
		pictureChecksum(luma, frame.bytesPerRow[0], chroma, frame.bytesPerRow[1], width_, height_);
	// A frame number read from the luma plane decides which painted picture the pixels must match.
	if (auto number = kel::testbed::readFrameNumber(luma, int(width_), frame.bytesPerRow[0])) {
		if (checksum != expectedChecksum(*number))
			return fault(fmt::format("carries frame number {} but not that frame's pixels", *number));
		return { int64_t(*number), {} };
	}
	if (checksum != zeroChecksum_)
		return fault("pixels are neither a frame of the streaming program nor zeros");
	return { kZeroFrame, {} };
}

} // namespace kel::camera
