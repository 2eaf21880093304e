// kel-video-demo: a camera-using program in the terminal.
//
//   kel-video-demo [--seconds N] [--frames F] [--slot S]
//
// The stand-in camera service loads one slot build of the video plug-in
// (slot 1 unless told otherwise), starts its stream and drains its buffers
// for N seconds (default 5), or, with --frames, until F frames from the
// streaming program have been received, for at most N seconds. The plug-in
// starts the streaming program "Webcam" from its folder, which sends a
// moving test pattern whose frame numbers the demo reads back from the
// delivered pixels. Every second the demo prints how many buffers were
// delivered and how many new frames from the streaming program they
// carried, then it stops the stream.

#include <kel/camera/PlugInHost.h>
#include <kel/testbed/TestPattern.h>

#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <set>
#include <thread>

namespace {

int64_t frameNumber(const kel::camera::DeliveredFrame &frame, CVPixelBufferRef pixels)
{
	const auto *luma = static_cast<const uint8_t *>(CVPixelBufferGetBaseAddressOfPlane(pixels, 0));
	auto number = kel::testbed::readFrameNumber(luma, int(frame.width), frame.bytesPerRow[0]);
	return number ? int64_t(*number) : -1;
}

} // namespace

int main(int argc, char **argv)
{
	int seconds = 5;
	size_t wantedFrames = 0;
	int slot = 1;
	for (int i = 1; i < argc; ++i) {
		if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
			seconds = std::max(1, std::atoi(argv[++i]));
		} else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
			wantedFrames = size_t(std::max(1, std::atoi(argv[++i])));
		} else if (!std::strcmp(argv[i], "--slot") && i + 1 < argc) {
			slot = std::atoi(argv[++i]);
		} else {
			fmt::print(stderr, "usage: {} [--seconds N] [--frames F] [--slot 1-5]\n", argv[0]);
			return 2;
		}
	}
	if (slot < 1 || slot > 5) {
		fmt::print(stderr, "the slot is 1 to 5\n");
		return 2;
	}

	const std::string path = fmt::format("{}/kel.video{}.so", KEL_VIDEO_PLUGIN_DIR, slot);
	std::string error;
	auto host = kel::camera::PlugInHost::load(path, &error);
	if (!host) {
		fmt::print(stderr, "cannot load {}: {}\n", path, error);
		return 1;
	}
	if (OSStatus status = host->initialize(); status != kCMIOHardwareNoError) {
		fmt::print(stderr, "the plug-in refused to start: {}\n", kel::camera::statusText(status));
		return 1;
	}
	const CMIOObjectID device = host->deviceId();
	fmt::print("Camera \"{}\" ({}, {})\n", host->getString(device, kCMIOObjectPropertyName).value_or("?"),
		   host->getString(device, kCMIODevicePropertyDeviceUID).value_or("?"),
		   host->getString(device, kCMIOObjectPropertyManufacturer).value_or("?"));

	kel::camera::StreamConsumer consumer(*host, frameNumber);
	if (OSStatus status = host->startStream(); status != kCMIOHardwareNoError) {
		fmt::print(stderr, "the stream did not start: {}\n", kel::camera::statusText(status));
		return 1;
	}
	if (wantedFrames)
		fmt::print("Streaming until {} frames are received, for at most {} seconds...\n", wantedFrames, seconds);
	else
		fmt::print("Streaming for {} seconds...\n", seconds);

	std::set<int64_t> seen;
	size_t width = 0;
	size_t height = 0;
	for (int second = 1; second <= seconds && (!wantedFrames || seen.size() < wantedFrames); ++second) {
		std::this_thread::sleep_for(std::chrono::seconds(1));
		const auto frames = consumer.frames();
		consumer.clear();
		size_t received = 0;
		int64_t latest = -1;
		for (const auto &frame : frames) {
			width = frame.width;
			height = frame.height;
			if (frame.tag >= 0 && seen.insert(frame.tag).second)
				++received;
			latest = std::max(latest, frame.tag);
		}
		fmt::print("second {}: {} buffers delivered ({}x{}), {} new frames received from Webcam{}\n", second,
			   frames.size(), width, height, received,
			   latest >= 0 ? fmt::format(" (latest frame {})", latest) : std::string(" (none yet)"));
		std::fflush(stdout);
	}

	host->stopStream();
	fmt::print("Stopped: {} frames received in all.\n", seen.size());
	return seen.size() >= wantedFrames ? 0 : 1;
}
