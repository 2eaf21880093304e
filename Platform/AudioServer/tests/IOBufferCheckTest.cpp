// Which frames left as the marker put them the stand-in audio server takes
// for unwritten: any run at the start or the end of 32 bits or more, runs
// elsewhere of 64 bits or more, in whole frames.

#include <AudioServer/IOBufferCheck.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace kel::audioserver;

namespace {

TEST(AudioServerReadCheck, FindsRunsOfUnwrittenFramesLongEnoughToTell)
{
	struct Case {
		const char *what;
		size_t bytesPerFrame;
		std::vector<size_t> left; // frames of 100 left unwritten
		std::optional<size_t> offset;
		size_t frames;
	};
	const Case cases[] = {
		{ "all written", 4, {}, std::nullopt, 0 },
		{ "the last frame", 4, { 99 }, 396, 1 },
		{ "the first frame", 4, { 0 }, 0, 1 },
		{ "the last two frames", 4, { 98, 99 }, 392, 2 },
		{ "one frame in the middle", 4, { 50 }, std::nullopt, 0 },
		{ "two frames in the middle", 4, { 50, 51 }, 200, 2 },
		{ "the first run long enough", 4, { 20, 50, 51, 99 }, 200, 2 },
		{ "one 16-bit frame at the end", 2, { 99 }, std::nullopt, 0 },
		{ "two 16-bit frames at the end", 2, { 98, 99 }, 196, 2 },
		{ "three 16-bit frames in the middle", 2, { 50, 51, 52 }, std::nullopt, 0 },
		{ "four 16-bit frames in the middle", 2, { 50, 51, 52, 53 }, 100, 4 },
		{ "one 24-byte frame in the middle", 24, { 50 }, 1200, 1 },
	};
	ReadMarker markers;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::vector<uint8_t> marker = markers.next(100 * c.bytesPerFrame);
		// Written: each byte differs from the marker's.
		std::vector<uint8_t> buffer(marker.size());
		for (size_t i = 0; i < buffer.size(); i++)
			buffer[i] = uint8_t(marker[i] + 1);
		for (size_t frame : c.left)
			std::copy_n(marker.begin() + std::ptrdiff_t(frame * c.bytesPerFrame), c.bytesPerFrame,
				    buffer.begin() + std::ptrdiff_t(frame * c.bytesPerFrame));
		const auto found = findUnwrittenFrames(buffer, marker, c.bytesPerFrame);
		ASSERT_EQ(found.has_value(), c.offset.has_value());
		if (!found)
			continue;
		EXPECT_EQ(found->offset, *c.offset);
		EXPECT_EQ(found->frames, c.frames);
	}
}

// A frame holding part of the marker was written: sound may share bytes
// with it.
TEST(AudioServerReadCheck, TakesAFrameThatDiffersInOneByteForWritten)
{
	ReadMarker markers;
	const std::vector<uint8_t> marker = markers.next(400);
	std::vector<uint8_t> buffer = marker;
	for (size_t frame = 0; frame < 100; frame++)
		buffer[frame * 4 + frame % 4] ^= 0x01;
	EXPECT_FALSE(findUnwrittenFrames(buffer, marker, 4));
}

} // namespace
