// kel-camera-host: the stand-in camera service as a program.
//
//   kel-camera-host [--seconds N] [--no-drain] PLUGIN.so...
//
// Loads every plug-in given (each slot build may be loaded at once), prints
// its device and stream, starts every stream, drains the buffers for N
// seconds (default 5) printing how many arrived each second and how many of
// them held a picture, then stops the streams.

#include "kel/camera/PlugInHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <thread>

namespace {

// 1 when the buffer holds anything but black, 0 for an all-zero frame.
int64_t holdsPicture(CVPixelBufferRef pixels)
{
	const auto *luma = static_cast<const uint8_t *>(CVPixelBufferGetBaseAddressOfPlane(pixels, 0));
	const size_t bytes = CVPixelBufferGetBytesPerRowOfPlane(pixels, 0) * CVPixelBufferGetHeightOfPlane(pixels, 0);
	for (size_t i = 0; luma && i < bytes; i += 4096)
		if (luma[i])
			return 1;
	return 0;
}

void printObject(const kel::camera::PlugInHost &host)
{
	auto text = [&](CMIOObjectID object, CMIOObjectPropertySelector selector) {
		return host.getString(object, selector).value_or("?");
	};
	fmt::print("  device {}: \"{}\" uid \"{}\" model \"{}\" by \"{}\"\n", host.deviceId(),
		   text(host.deviceId(), kCMIOObjectPropertyName), text(host.deviceId(), kCMIODevicePropertyDeviceUID),
		   text(host.deviceId(), kCMIODevicePropertyModelUID),
		   text(host.deviceId(), kCMIOObjectPropertyManufacturer));
	fmt::print("  stream {}: \"{}\" at {} frames a second\n", host.streamId(),
		   text(host.streamId(), kCMIOObjectPropertyName),
		   host.getDouble(host.streamId(), kCMIOStreamPropertyFrameRate).value_or(0));
}

} // namespace

int main(int argc, char **argv)
{
	int seconds = 5;
	bool drain = true;
	std::vector<std::string> paths;
	for (int i = 1; i < argc; ++i) {
		if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
			seconds = std::max(1, std::atoi(argv[++i]));
		else if (!std::strcmp(argv[i], "--no-drain"))
			drain = false;
		else
			paths.emplace_back(argv[i]);
	}
	if (paths.empty()) {
		std::fprintf(stderr, "usage: %s [--seconds N] [--no-drain] PLUGIN.so...\n", argv[0]);
		return 2;
	}

	std::vector<std::unique_ptr<kel::camera::PlugInHost>> hosts;
	for (const auto &path : paths) {
		std::string error;
		auto host = kel::camera::PlugInHost::load(path, &error);
		if (!host) {
			fmt::print(stderr, "{}: {}\n", path, error);
			return 1;
		}
		if (OSStatus status = host->initialize(); status != kCMIOHardwareNoError) {
			fmt::print(stderr, "{}: initialisation failed with {}\n", path, kel::camera::statusText(status));
			return 1;
		}
		fmt::print("{}\n", path);
		printObject(*host);
		hosts.push_back(std::move(host));
	}

	std::vector<std::unique_ptr<kel::camera::StreamConsumer>> consumers;
	for (const auto &host : hosts) {
		consumers.push_back(std::make_unique<kel::camera::StreamConsumer>(*host, holdsPicture, drain));
		if (OSStatus status = host->startStream(); status != kCMIOHardwareNoError)
			fmt::print(stderr, "start failed with {}\n", kel::camera::statusText(status));
	}

	for (int second = 1; second <= seconds; ++second) {
		std::this_thread::sleep_for(std::chrono::seconds(1));
		for (size_t i = 0; i < consumers.size(); ++i) {
			auto frames = consumers[i]->frames();
			consumers[i]->clear();
			size_t pictures = 0;
			for (const auto &frame : frames)
				pictures += frame.tag ? 1 : 0;
			fmt::print("second {} device {}: {} buffers, {} with a picture\n", second, hosts[i]->deviceId(),
				   frames.size(), pictures);
		}
		std::fflush(stdout);
	}

	for (const auto &host : hosts)
		host->stopStream();
	consumers.clear();
	fmt::print("stopped\n");
	return 0;
}
