/*
 * Supplies the bytes the I/O cycle puts into buffers and the check that follows 'read'. ReadMarker
 * fills each 'read' buffer with random bytes, and findUnwrittenFrames compares the buffer after
 * the call with that same marker, frame by frame, reporting the first long enough run of unchanged
 * frames. fillMixedOutput gives 'rite' buffers a pattern that depends on the cycle counter. The
 * mutex lets several threads draw markers from one generator.
 */
#include <AudioServer/IOBufferCheck.h>

#include <algorithm>
#include <cstring>

namespace kel::audioserver {

namespace {

// Marker bits a run must hold to be taken for unwritten: at an end of the
// buffer, and elsewhere.
constexpr size_t kBitsAtAnEnd = 32;
constexpr size_t kBitsElsewhere = 64;

// The fewest whole frames that hold bits bits.
size_t framesHolding(size_t bits, size_t bytesPerFrame)
{
	// Rounds bytes up to whole frames, at least one: 32 bits in 6-byte frames give (4+5)/6 = 1
	// frame, 64 bits in 2-byte frames give (8+1)/2 = 4.
	return std::max<size_t>(1, (bits / 8 + bytesPerFrame - 1) / bytesPerFrame);
}

} // namespace

ReadMarker::ReadMarker()
{
	std::random_device device;
	// Eight draws from random_device go through seed_seq to seed the whole generator state.
	std::seed_seq seed{ device(), device(), device(), device(), device(), device(), device(), device() };
	generator_.seed(seed);
}

std::vector<uint8_t> ReadMarker::next(size_t bytes)
{
	std::vector<uint8_t> marker(bytes);
	std::lock_guard lock(mutex_);
	// Each draw gives 8 bytes and the last one is cut short, e.g. 10 bytes take two draws, the
	// second giving 2 bytes.
	for (size_t at = 0; at < bytes; at += sizeof(uint64_t)) {
		const uint64_t random = generator_();
		std::memcpy(marker.data() + at, &random, std::min(sizeof(random), bytes - at));
	}
	return marker;
}

std::optional<UnwrittenFrames> findUnwrittenFrames(const std::vector<uint8_t> &buffer,
						   const std::vector<uint8_t> &marker, size_t bytesPerFrame)
{
	// A zero frame size or a buffer whose size differs from the marker's is never reported.
	if (bytesPerFrame == 0 || marker.size() != buffer.size())
		return std::nullopt;
	// Trailing bytes short of a whole frame are never compared.
	const size_t frames = buffer.size() / bytesPerFrame;
	const auto unwritten = [&](size_t frame) {
		const size_t at = frame * bytesPerFrame;
		return std::memcmp(buffer.data() + at, marker.data() + at, bytesPerFrame) == 0;
	};
	const size_t atAnEnd = framesHolding(kBitsAtAnEnd, bytesPerFrame);
	const size_t elsewhere = framesHolding(kBitsElsewhere, bytesPerFrame);
	for (size_t first = 0; first < frames;) {
		if (!unwritten(first)) {
			first++;
			continue;
		}
		size_t end = first + 1;
		while (end < frames && unwritten(end))
			end++;
		// A run touching either end needs fewer frames, e.g. with 2-byte frames 2 frames at an end
		// and 4 elsewhere.
		const bool touchesAnEnd = first == 0 || end == frames;
		if (end - first >= (touchesAnEnd ? atAnEnd : elsewhere))
			return UnwrittenFrames{ first * bytesPerFrame, end - first };
		// The frame at end is known written, or is past the buffer, so scanning resumes right
		// after it.
		first = end;
	}
	return std::nullopt;
}

void fillMixedOutput(std::vector<uint8_t> &buffer, uint64_t cycle)
{
	for (size_t i = 0; i < buffer.size(); i++)
		buffer[i] = uint8_t(cycle * 7 + i);
}

} // namespace kel::audioserver
