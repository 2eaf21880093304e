#pragma once

// Checks every buffer a stream delivers as a strict camera-using program
// would, against the moving test pattern of the stand-in streaming program
// (Standins/Webcam), which carries its frame number in the picture: format
// and size, rows read bytes-per-row apart, a sequence number one more than
// the last, presentation times on the 3000 time base that never go back,
// and pixels equal to the whole frame whose number they carry, or all zero.
// The plug-in delivers the latest frame 30 times a second, so a frame may
// show in several buffers, or in none.

#include <kel/camera/PlugInHost.h>

#include <kel/testbed/TestPattern.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kel::camera {

class FrameChecker
{
public:
	// What a buffer without a frame number showed, when it was all zero.
	static constexpr int64_t kZeroFrame = -1;

	struct Verdict {
		int64_t frame;		// the frame number shown, or kZeroFrame
		std::string fault;	// empty for a good buffer
	};

	FrameChecker(size_t width, size_t height);

	// pixels must be locked. Buffers of one stream, in the order delivered.
	Verdict check(const DeliveredFrame &frame, CVPixelBufferRef pixels);

	// The frame size a stream reports in its format description.
	static std::optional<std::pair<size_t, size_t>> streamSize(const PlugInHost &host);

private:
	std::string checkTiming(const DeliveredFrame &frame) const;
	uint64_t expectedChecksum(int64_t frame);

	const size_t width_;
	const size_t height_;
	kel::testbed::PatternPainter painter_;
	std::map<int64_t, uint64_t> checksums_;
	uint64_t zeroChecksum_ = 0;
	std::optional<DeliveredFrame> last_;
};

} // namespace kel::camera
