#pragma once

// The moving test pattern of the stand-in streaming program, in the 4:2:0
// two-plane layout of the camera slots (luma plane, then interleaved
// chroma), and how to read its frame number back from the pixels.
//
// The first 8 rows carry the frame number: 32 blocks of 16 pixels hold its
// low 32 bits (bright for 1, dark for 0), the next 32 blocks the same bits
// inverted, so a zero frame or a damaged one reads as no number. Below them
// a bright bar moves 16 pixels to the right with every frame.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace kel::testbed {

inline constexpr int kCodeRows = 8;
inline constexpr int kBlockWidth = 16;
inline constexpr int kCodeBits = 32;
inline constexpr uint8_t kDark = 16;
inline constexpr uint8_t kBright = 235;

inline size_t frameBytes(int width, int height)
{
	return size_t(width) * size_t(height) * 3 / 2;
}

// Draws frame number `frame` into luma (width x height) and chroma
// (width x height / 2). width must be at least 1024.
inline void drawFrame(uint8_t *luma, uint8_t *chroma, int width, int height, int64_t frame)
{
	const uint32_t code = uint32_t(frame);
	for (int block = 0; block < 2 * kCodeBits; ++block) {
		const bool bit = (code >> (block % kCodeBits)) & 1;
		const bool bright = block < kCodeBits ? bit : !bit;
		for (int row = 0; row < kCodeRows; ++row)
			std::memset(luma + size_t(row) * width + size_t(block) * kBlockWidth, bright ? kBright : kDark,
				    kBlockWidth);
	}
	const int barStart = int((uint64_t(frame) * kBlockWidth) % uint64_t(width));
	for (int row = kCodeRows; row < height; ++row) {
		uint8_t *line = luma + size_t(row) * width;
		std::memset(line, uint8_t(64 + (row * 96) / height), width);
		const int barEnd = barStart + 4 * kBlockWidth;
		std::memset(line + barStart, kBright, size_t(std::min(barEnd, width) - barStart));
	}
	std::memset(chroma, 128, size_t(width) * height / 2);
}

// Paints frame after frame into one buffer, redrawing only what moves (the
// code rows and the bar), so that a sender keeps up at full size.
class PatternPainter
{
public:
	PatternPainter(int width, int height)
		: width_(width), height_(height), bytes_(frameBytes(width, height))
	{
		drawFrame(bytes_.data(), bytes_.data() + size_t(width) * height, width, height, 0);
	}

	const std::vector<uint8_t> &paint(int64_t frame)
	{
		uint8_t *luma = bytes_.data();
		const uint32_t code = uint32_t(frame);
		for (int block = 0; block < 2 * kCodeBits; ++block) {
			const bool bit = (code >> (block % kCodeBits)) & 1;
			const bool bright = block < kCodeBits ? bit : !bit;
			for (int row = 0; row < kCodeRows; ++row)
				std::memset(luma + size_t(row) * width_ + size_t(block) * kBlockWidth,
					    bright ? kBright : kDark, kBlockWidth);
		}
		const int oldStart = int((uint64_t(frame_) * kBlockWidth) % uint64_t(width_));
		const int newStart = int((uint64_t(frame) * kBlockWidth) % uint64_t(width_));
		const int barWidth = 4 * kBlockWidth;
		for (int row = kCodeRows; row < height_; ++row) {
			uint8_t *line = luma + size_t(row) * width_;
			std::memset(line + oldStart, uint8_t(64 + (row * 96) / height_),
				    size_t(std::min(oldStart + barWidth, width_) - oldStart));
			std::memset(line + newStart, kBright, size_t(std::min(newStart + barWidth, width_) - newStart));
		}
		frame_ = frame;
		return bytes_;
	}

private:
	const int width_;
	const int height_;
	std::vector<uint8_t> bytes_;
	int64_t frame_ = 0;
};

inline std::vector<uint8_t> makeFrame(int width, int height, int64_t frame)
{
	std::vector<uint8_t> bytes(frameBytes(width, height));
	drawFrame(bytes.data(), bytes.data() + size_t(width) * height, width, height, frame);
	return bytes;
}

// The frame number drawn into a luma plane whose rows are bytesPerRow
// apart, or nothing when there is none.
inline std::optional<uint32_t> readFrameNumber(const uint8_t *luma, int width, size_t bytesPerRow)
{
	if (!luma || width < 2 * kCodeBits * kBlockWidth || bytesPerRow < size_t(width))
		return std::nullopt;
	uint32_t code = 0;
	for (int block = 0; block < 2 * kCodeBits; ++block) {
		// The middle of the block, in the middle code row.
		const uint8_t value = luma[size_t(kCodeRows / 2) * bytesPerRow + size_t(block) * kBlockWidth + kBlockWidth / 2];
		const bool bright = value > 128;
		if (block < kCodeBits) {
			if (bright)
				code |= 1u << block;
		} else if (bright == bool((code >> (block - kCodeBits)) & 1)) {
			return std::nullopt;
		}
	}
	return code;
}

// The same for rows that follow each other without padding.
inline std::optional<uint32_t> readFrameNumber(const uint8_t *luma, int width)
{
	return readFrameNumber(luma, width, size_t(width));
}

} // namespace kel::testbed
