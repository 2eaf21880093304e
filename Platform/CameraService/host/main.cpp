// kel-camera-host: the stand-in camera service as a program.
//
//   kel-camera-host [--seconds N] [--no-drain] [--row-padding BYTES] [--check] PLUGIN.so...
//
// Loads every plug-in given (each slot build may be loaded at once), prints
// its device and stream, starts every stream, drains the buffers for N
// seconds (default 5), then stops the streams and lets the plug-ins go.
//
// Without --check it prints, every second and for every device, how many
// buffers arrived and how many of them held a picture. With --check every
// buffer is checked against the test pattern of the stand-in streaming
// program (see FrameChecker.h), one line a second sums up all streams, and
// the first fault the service notices (a bad buffer, a wrong property
// answer, a callback out of turn) ends the program with status 1. A stream
// that showed no frame of the streaming program in the whole run fails too.
// The N seconds of a check count from the moment every stream shows frames
// of the streaming program (the streams are checked from their start; a
// busy machine may take a while to start the programs), waiting at most
// 60 seconds for that.
//
// --row-padding makes the service's pixel buffers that many bytes wider per
// row than the picture, as a real service may.

#include "kel/camera/FrameChecker.h"
#include "kel/camera/HostFaults.h"
#include "kel/camera/PlugInHost.h"
#include "kel/camera/ServiceState.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// 1 when the buffer holds anything but black, 0 for an all-zero frame.
int64_t holdsPicture(const kel::camera::DeliveredFrame &frame, CVPixelBufferRef pixels)
{
	const auto *luma = static_cast<const uint8_t *>(CVPixelBufferGetBaseAddressOfPlane(pixels, 0));
	for (size_t row = 0; luma && row < frame.height; row += 16)
		for (size_t i = 0; i < frame.width; i += 64)
			if (luma[row * frame.bytesPerRow[0] + i])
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

// What one stream's checked buffers showed, summed up between two reports.
struct Tally {
	uint64_t buffers = 0;
	uint64_t pictures = 0;
	uint64_t zeros = 0;
	int64_t firstFrame = -1;
	int64_t lastFrame = -1;
};

// Checks one stream's buffers in its consumer's thread.
class CheckedStream
{
public:
	CheckedStream(size_t width, size_t height) : checker_(width, height) {}

	int64_t inspect(const kel::camera::DeliveredFrame &frame, CVPixelBufferRef pixels)
	{
		const auto verdict = checker_.check(frame, pixels);
		if (!verdict.fault.empty()) {
			kel::camera::reportFault(verdict.fault);
			return verdict.frame;
		}
		std::lock_guard lock(mutex_);
		++tally_.buffers;
		if (verdict.frame == kel::camera::FrameChecker::kZeroFrame) {
			++tally_.zeros;
		} else {
			++tally_.pictures;
			++pictures_;
			if (tally_.firstFrame < 0)
				tally_.firstFrame = verdict.frame;
			tally_.lastFrame = verdict.frame;
		}
		return verdict.frame;
	}

	Tally take()
	{
		std::lock_guard lock(mutex_);
		return std::exchange(tally_, Tally{});
	}

	uint64_t pictures() const
	{
		std::lock_guard lock(mutex_);
		return pictures_;
	}

private:
	kel::camera::FrameChecker checker_;
	mutable std::mutex mutex_;
	Tally tally_;
	uint64_t pictures_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
	int seconds = 5;
	bool drain = true;
	bool check = false;
	std::vector<std::string> paths;
	for (int i = 1; i < argc; ++i) {
		if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
			seconds = std::max(1, std::atoi(argv[++i]));
		else if (!std::strcmp(argv[i], "--no-drain"))
			drain = false;
		else if (!std::strcmp(argv[i], "--check"))
			check = true;
		else if (!std::strcmp(argv[i], "--row-padding") && i + 1 < argc)
			kel::camera::setPixelRowPadding(size_t(std::max(0, std::atoi(argv[++i]))));
		else
			paths.emplace_back(argv[i]);
	}
	if (paths.empty() || (check && !drain)) {
		std::fprintf(stderr, "usage: %s [--seconds N] [--no-drain] [--row-padding BYTES] [--check] PLUGIN.so...\n"
			     "(--check needs the buffers drained)\n", argv[0]);
		return 2;
	}
	if (check) {
		// The first fault ends the run: nothing after it can be trusted.
		kel::camera::setFaultHandler([](const std::string &fault) {
			fmt::print("FAULT: {}\n", fault);
			std::fflush(stdout);
			std::_Exit(1);
		});
	}

	std::vector<std::unique_ptr<kel::camera::PlugInHost>> hosts;
	std::vector<std::unique_ptr<CheckedStream>> checked;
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
		if (check) {
			const auto size = kel::camera::FrameChecker::streamSize(*host);
			if (!size) {
				fmt::print("FAULT: {}: the stream reports no frame size\n", path);
				return 1;
			}
			checked.push_back(std::make_unique<CheckedStream>(size->first, size->second));
		}
		hosts.push_back(std::move(host));
	}

	std::vector<std::unique_ptr<kel::camera::StreamConsumer>> consumers;
	for (size_t i = 0; i < hosts.size(); ++i) {
		kel::camera::StreamConsumer::Inspector inspector = holdsPicture;
		if (check)
			inspector = [stream = checked[i].get()](const auto &frame, CVPixelBufferRef pixels) {
				return stream->inspect(frame, pixels);
			};
		consumers.push_back(std::make_unique<kel::camera::StreamConsumer>(*hosts[i], inspector, drain));
		if (OSStatus status = hosts[i]->startStream(); status != kCMIOHardwareNoError)
			fmt::print(stderr, "start failed with {}\n", kel::camera::statusText(status));
	}

	if (check) {
		const auto start = std::chrono::steady_clock::now();
		const auto limit = start + std::chrono::seconds(60);
		auto allShowFrames = [&] {
			for (const auto &stream : checked)
				if (stream->pictures() == 0)
					return false;
			return true;
		};
		while (!allShowFrames() && std::chrono::steady_clock::now() < limit)
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		fmt::print("{} after {:.1f} seconds\n",
			   allShowFrames() ? "every stream shows frames" : "not every stream shows frames",
			   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
	}

	uint64_t checkedBuffers = 0;
	for (int second = 1; second <= seconds; ++second) {
		std::this_thread::sleep_for(std::chrono::seconds(1));
		if (check) {
			std::string line = fmt::format("second {}:", second);
			for (size_t i = 0; i < checked.size(); ++i) {
				const Tally tally = checked[i]->take();
				checkedBuffers += tally.buffers;
				line += fmt::format(" | device {} {} buffers, {} pictures", hosts[i]->deviceId(),
						    tally.buffers, tally.pictures);
				if (tally.pictures)
					line += fmt::format(" (frames {}-{})", tally.firstFrame, tally.lastFrame);
				if (tally.zeros)
					line += fmt::format(", {} zeros", tally.zeros);
			}
			fmt::print("{}\n", line);
		} else {
			for (size_t i = 0; i < consumers.size(); ++i) {
				auto frames = consumers[i]->frames();
				consumers[i]->clear();
				size_t pictures = 0;
				for (const auto &frame : frames)
					pictures += frame.tag ? 1 : 0;
				fmt::print("second {} device {}: {} buffers, {} with a picture\n", second,
					   hosts[i]->deviceId(), frames.size(), pictures);
			}
		}
		std::fflush(stdout);
	}

	for (const auto &host : hosts)
		host->stopStream();
	consumers.clear();
	int status = 0;
	if (check) {
		for (size_t i = 0; i < checked.size(); ++i) {
			checkedBuffers += checked[i]->take().buffers;
			if (checked[i]->pictures() == 0) {
				fmt::print("FAULT: device {} showed no frame of the streaming program\n", hosts[i]->deviceId());
				status = 1;
			}
		}
	}
	hosts.clear();
	if (check && status == 0)
		fmt::print("checked {} buffers of {} streams: no fault\n", checkedBuffers, checked.size());
	fmt::print("stopped\n");
	return status;
}
