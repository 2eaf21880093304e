#pragma once

// The counting pattern of the stand-in audio sender: every stereo frame
// carries its own number, so a reader can check that frames come out in
// order, without gaps, and tell them from silence.
//
// Frame n (n >= 1): left = (n - 1) % 32767 + 1, right = (n - 1) / 32767 + 1.
// Neither channel is ever 0, so a frame of two zeros is always silence.

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace kel::testbed::audiopattern {

inline constexpr size_t kBytesPerFrame = 4;

inline void encode(uint64_t frame, int16_t &left, int16_t &right)
{
	left = int16_t((frame - 1) % 32767 + 1);
	right = int16_t((frame - 1) / 32767 + 1);
}

// The frame number, or nothing for silence or a frame not of the pattern.
inline std::optional<uint64_t> decode(int16_t left, int16_t right)
{
	if (left <= 0 || right <= 0)
		return std::nullopt;
	return uint64_t(right - 1) * 32767 + uint64_t(left - 1) + 1;
}

// frames frames numbered from first on, as interleaved host-order samples.
inline std::vector<uint8_t> block(uint64_t first, size_t frames)
{
	std::vector<uint8_t> bytes(frames * kBytesPerFrame);
	for (size_t i = 0; i < frames; i++) {
		int16_t samples[2];
		encode(first + i, samples[0], samples[1]);
		std::memcpy(bytes.data() + i * kBytesPerFrame, samples, kBytesPerFrame);
	}
	return bytes;
}

// Frame numbers of a buffer of interleaved samples; 0 stands for silence,
// and a frame that is neither gives nothing.
inline std::vector<std::optional<uint64_t>> frames(const uint8_t *bytes, size_t length)
{
	std::vector<std::optional<uint64_t>> numbers;
	for (size_t offset = 0; offset + kBytesPerFrame <= length; offset += kBytesPerFrame) {
		int16_t samples[2];
		std::memcpy(samples, bytes + offset, kBytesPerFrame);
		if (samples[0] == 0 && samples[1] == 0)
			numbers.push_back(uint64_t(0));
		else
			numbers.push_back(decode(samples[0], samples[1]));
	}
	return numbers;
}

} // namespace kel::testbed::audiopattern
