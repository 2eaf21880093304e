#pragma once

// The buffers the stand-in audio server hands a driver's I/O operations,
// and how it checks them afterwards.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kel::audioserver {

// Every byte of a buffer handed to 'read' holds this before the call. A
// sample still made only of it afterwards was never written: it is a loud
// negative value that no sender of ours sends.
inline constexpr uint8_t kUnwrittenMarker = 0xA5;

// Offset of the first sample of bytesPerSample bytes that still holds only
// the marker.
std::optional<size_t> firstUnwrittenSample(const std::vector<uint8_t> &buffer, size_t bytesPerSample);

// The mixed output of one cycle, which the driver reads on 'rite': a ramp
// that differs from cycle to cycle, so any change to it shows.
void fillMixedOutput(std::vector<uint8_t> &buffer, uint64_t cycle);

} // namespace kel::audioserver
