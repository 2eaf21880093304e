#pragma once

// The buffers the stand-in audio server hands a driver's I/O operations,
// and how it checks them afterwards.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

namespace kel::audioserver {

// The bytes a buffer handed to 'read' holds before the call, fresh for every
// buffer. No fixed value would do: whatever a driver reads comes from a
// sender, and any sample value may be sound (loud sound holds 0xA5A5 now and
// then). These come from a generator seeded unpredictably when the marker is
// made, so no sender can know them or hit them on purpose; sound equals them
// only by chance, as often as random bytes do.
class ReadMarker
{
public:
	ReadMarker();

	// bytes bytes of marker, never handed out before; from any thread.
	std::vector<uint8_t> next(size_t bytes);

private:
	std::mutex mutex_;
	std::mt19937_64 generator_;
};

// Frames that 'read' left as they were.
struct UnwrittenFrames {
	size_t offset; // of the first, in bytes
	size_t frames;
};

// The first run of frames of bytesPerFrame bytes in buffer that still equal
// marker at the same place, and are taken for unwritten: at the start or the
// end of the buffer (where a short read leaves them) a run of at least 32
// bits, elsewhere one of at least 64 bits; always whole frames. So sound is
// taken for unwritten by chance at most about once in 2^31 buffers at the
// ends and far less often elsewhere. A single unwritten frame of fewer than
// 32 bits goes unnoticed: it is too likely to be sound.
std::optional<UnwrittenFrames> findUnwrittenFrames(const std::vector<uint8_t> &buffer,
						   const std::vector<uint8_t> &marker, size_t bytesPerFrame);

// The mixed output of one cycle, which the driver reads on 'rite': a ramp
// that differs from cycle to cycle, so any change to it shows.
void fillMixedOutput(std::vector<uint8_t> &buffer, uint64_t cycle);

} // namespace kel::audioserver
