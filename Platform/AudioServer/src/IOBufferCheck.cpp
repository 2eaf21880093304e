#include <AudioServer/IOBufferCheck.h>

#include <algorithm>

namespace kel::audioserver {

std::optional<size_t> firstUnwrittenSample(const std::vector<uint8_t> &buffer, size_t bytesPerSample)
{
	if (bytesPerSample == 0)
		return std::nullopt;
	for (size_t offset = 0; offset + bytesPerSample <= buffer.size(); offset += bytesPerSample) {
		const auto sample = buffer.begin() + std::ptrdiff_t(offset);
		if (std::all_of(sample, sample + std::ptrdiff_t(bytesPerSample),
				[](uint8_t byte) { return byte == kUnwrittenMarker; }))
			return offset;
	}
	return std::nullopt;
}

void fillMixedOutput(std::vector<uint8_t> &buffer, uint64_t cycle)
{
	for (size_t i = 0; i < buffer.size(); i++)
		buffer[i] = uint8_t(cycle * 7 + i);
}

} // namespace kel::audioserver
