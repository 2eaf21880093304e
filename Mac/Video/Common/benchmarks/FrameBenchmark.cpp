// The plug-in's work per delivered 1920 x 1080 frame (slot 4), against one
// plain copy of the frame's bytes, the delay from a frame's arrival in the
// plug-in to the buffer that carries it, and the pace of the buffers.
//
// The plug-in's work per frame is what happens between the link library
// handing over a received body and the consumer releasing the buffer: the
// handler storing the frame, and one timer tick making, filling, stamping
// and queueing the buffer. The target: within 3 times one plain copy.
//
// The stand-in camera service fills every new pixel buffer with a marker
// pattern to catch unwritten pixels; a real service does not, so the
// plug-in's work is timed with that fill off, and the stand-in's making of
// a buffer, with and without it, is reported apart.

#include "Slot.h"
#include "Stream.h"

#include <KELCommunicator/Protocol.h>
#include <kel/camera/PlugInHost.h>
#include <kel/camera/ServiceState.h>
#include <kel/platform/HostClock.h>
#include <kel/platform/Paths.h>
#include <kel/testbed/TestPattern.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::vector<uint8_t> imageBody(int64_t frame)
{
	const Slot &slot = ThisSlot();
	KELCommunicator::protocol::KEL_IMAGE_INFO info{ slot.width, slot.height, frame };
	auto pixels = kel::testbed::makeFrame(slot.width, slot.height, frame);
	std::vector<uint8_t> body(sizeof info + pixels.size());
	std::memcpy(body.data(), &info, sizeof info);
	std::memcpy(body.data() + sizeof info, pixels.data(), pixels.size());
	return body;
}

// A serving stream starts the streaming program from the folder the build
// names. Without it, the stream retries every 500 ms and drops the latest
// frame each time, which wipes the frames handed in here: say what is
// missing instead of timing that.
bool hasStreamingProgram(benchmark::State &state)
{
	const std::string program = kel::platform::webcamFolder() + "Webcam";
	std::error_code error;
	if (std::filesystem::is_regular_file(program, error) && ::access(program.c_str(), X_OK) == 0)
		return true;
	const std::string message = "no streaming program at " + program +
				    ": build the benchmarks with scripts/bench.sh, or configure with "
				    "-DKEL_WEBCAM_DIR=<build folder>/standins/";
	state.SkipWithError(message.c_str());
	return false;
}

// Nanoseconds of one plain copy of a frame's pixel bytes (best of a few).
double plainCopyNanos()
{
	static const double nanos = [] {
		const size_t bytes = ThisSlot().lumaBytes() + ThisSlot().chromaBytes();
		std::vector<uint8_t> from(bytes, 1);
		std::vector<uint8_t> to(bytes, 2);
		double best = 1e18;
		for (int i = 0; i < 50; ++i) {
			const uint64_t start = kel::platform::hostTimeNanos();
			std::memcpy(to.data(), from.data(), bytes);
			benchmark::DoNotOptimize(to.data());
			best = std::min(best, double(kel::platform::hostTimeNanos() - start));
		}
		return best;
	}();
	return nanos;
}

void PlainCopyOfAFrame(benchmark::State &state)
{
	const size_t bytes = ThisSlot().lumaBytes() + ThisSlot().chromaBytes();
	std::vector<uint8_t> from(bytes, 1);
	std::vector<uint8_t> to(bytes, 2);
	for (auto _ : state) {
		std::memcpy(to.data(), from.data(), bytes);
		benchmark::DoNotOptimize(to.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(PlainCopyOfAFrame)->Unit(benchmark::kMicrosecond);

// The stand-in service's marker fill of new pixel buffers, off for a scope.
class NoMarkerFill
{
public:
	NoMarkerFill() : _was(kel::camera::markNewPixelBuffers()) { kel::camera::setMarkNewPixelBuffers(false); }
	~NoMarkerFill() { kel::camera::setMarkNewPixelBuffers(_was); }
	NoMarkerFill(const NoMarkerFill &) = delete;
	NoMarkerFill &operator=(const NoMarkerFill &) = delete;

private:
	const bool _was;
};

// The stand-in service making and releasing one pixel buffer of the slot's
// size, with its marker fill (argument 1) or without (0): the part of the
// service's cost that is not the plug-in's.
void ServiceMakesAPixelBuffer(benchmark::State &state)
{
	std::optional<NoMarkerFill> noFill;
	if (state.range(0) == 0)
		noFill.emplace();
	const Slot &slot = ThisSlot();
	uint64_t nanos = 0;
	for (auto _ : state) {
		const uint64_t start = kel::platform::hostTimeNanos();
		CVPixelBufferRef pixels = nullptr;
		if (CVPixelBufferCreate(kCFAllocatorDefault, size_t(slot.width), size_t(slot.height),
					kCVPixelFormatType_420YpCbCr8BiPlanarFullRange, nullptr, &pixels) != kCVReturnSuccess) {
			state.SkipWithError("no pixel buffer");
			break;
		}
		CFRelease(pixels);
		nanos += kel::platform::hostTimeNanos() - start;
	}
	if (state.iterations())
		state.counters["plain_copies"] = double(nanos) / double(state.iterations()) / plainCopyNanos();
}
BENCHMARK(ServiceMakesAPixelBuffer)->ArgName("marker_fill")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void PlugInWorkPerFrame(benchmark::State &state)
{
	const NoMarkerFill noFill;
	auto stream = Stream::Create();
	CMSimpleQueueRef queue = stream->copyBufferQueueWithAlteredProc(nullptr, nullptr);
	kelvideo::KELCallbackObject &callback = stream->provider().Callback();
	const auto received = imageBody(7);
	uint64_t workNanos = 0;
	for (auto _ : state) {
		// The link library's read made this body; it is not ours to count.
		state.PauseTiming();
		auto body = received;
		state.ResumeTiming();

		const uint64_t start = kel::platform::hostTimeNanos();
		callback.ImageProc(std::move(body));
		stream->fillFrame();
		const void *buffer = CMSimpleQueueDequeue(queue);
		if (!buffer) {
			state.SkipWithError("no buffer was delivered");
			break;
		}
		CFRelease(buffer);
		workNanos += kel::platform::hostTimeNanos() - start;
	}
	CFRelease(queue);
	// The plug-in's work per frame in plain copies of the frame.
	if (state.iterations())
		state.counters["plain_copies"] = double(workNanos) / double(state.iterations()) / plainCopyNanos();
}
BENCHMARK(PlugInWorkPerFrame)->Unit(benchmark::kMicrosecond);

// One frame at a time handed to the receiver of a serving stream, at a
// random moment of the timer's period; the time until the consumer holds
// the buffer that carries it.
void ArrivalToBuffer(benchmark::State &state)
{
	if (!hasStreamingProgram(state))
		return;
	// The stream starts the streaming program; this one never connects, so
	// the frames come only from here.
	setenv("KEL_WEBCAM_MODE", "never-connect", 1);
	setenv("KEL_WEBCAM_LIFETIME_MS", "60000", 1);
	auto stream = Stream::Create();

	std::mutex mutex;
	std::condition_variable delivered;
	int64_t wanted = -1;
	uint64_t deliveredAt = 0;
	struct Context {
		Stream *stream;
		CMSimpleQueueRef queue;
		std::mutex *mutex;
		std::condition_variable *delivered;
		int64_t *wanted;
		uint64_t *deliveredAt;
	} context{ stream.get(), nullptr, &mutex, &delivered, &wanted, &deliveredAt };

	context.queue = stream->copyBufferQueueWithAlteredProc(
		[](CMIOStreamID, void *, void *refCon) {
			auto *c = static_cast<Context *>(refCon);
			while (const void *element = CMSimpleQueueDequeue(c->queue)) {
				auto buffer = static_cast<CMSampleBufferRef>(const_cast<void *>(element));
				CVPixelBufferRef pixels = CMSampleBufferGetImageBuffer(buffer);
				CVPixelBufferLockBaseAddress(pixels, 0);
				const auto *luma = static_cast<const uint8_t *>(CVPixelBufferGetBaseAddressOfPlane(pixels, 0));
				const auto number = kel::testbed::readFrameNumber(luma, int(CVPixelBufferGetWidth(pixels)),
										 CVPixelBufferGetBytesPerRowOfPlane(pixels, 0));
				CVPixelBufferUnlockBaseAddress(pixels, 0);
				const uint64_t now = kel::platform::hostTimeNanos();
				CFRelease(buffer);
				std::lock_guard lock(*c->mutex);
				if (number && int64_t(*number) == *c->wanted && !*c->deliveredAt) {
					*c->deliveredAt = now;
					c->delivered->notify_all();
				}
			}
		},
		&context);
	stream->startServingFrames();

	kelvideo::KELCallbackObject &callback = stream->provider().Callback();
	std::vector<std::vector<uint8_t>> bodies;
	for (int64_t frame = 0; frame < 64; ++frame)
		bodies.push_back(imageBody(frame + 1000));
	uint32_t seed = 12345;
	size_t next = 0;
	for (auto _ : state) {
		seed = seed * 1103515245u + 12345u;
		std::this_thread::sleep_for(std::chrono::microseconds(seed % 33333));
		auto body = bodies[next++ % bodies.size()];
		int64_t frame = 0;
		std::memcpy(&frame, body.data() + 8, sizeof frame);
		{
			std::lock_guard lock(mutex);
			wanted = frame;
			deliveredAt = 0;
		}
		const uint64_t arrival = kel::platform::hostTimeNanos();
		callback.ImageProc(std::move(body));
		std::unique_lock lock(mutex);
		if (!delivered.wait_for(lock, std::chrono::seconds(2), [&] { return deliveredAt != 0; })) {
			state.SkipWithError("the frame never reached a buffer");
			break;
		}
		state.SetIterationTime(double(deliveredAt - arrival) * 1e-9);
	}
	stream->stopServingFrames();
	CFRelease(context.queue);
}
BENCHMARK(ArrivalToBuffer)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

// The pace at which a serving stream delivers buffers; the target is the
// timer's 30 a second.
void BuffersPerSecond(benchmark::State &state)
{
	if (!hasStreamingProgram(state))
		return;
	setenv("KEL_WEBCAM_MODE", "never-connect", 1);
	setenv("KEL_WEBCAM_LIFETIME_MS", "60000", 1);
	auto stream = Stream::Create();
	struct Context {
		CMSimpleQueueRef queue;
		std::atomic<uint64_t> buffers{ 0 };
	} context{ nullptr };
	context.queue = stream->copyBufferQueueWithAlteredProc(
		[](CMIOStreamID, void *, void *refCon) {
			auto *c = static_cast<Context *>(refCon);
			while (const void *buffer = CMSimpleQueueDequeue(c->queue)) {
				CFRelease(buffer);
				++c->buffers;
			}
		},
		&context);
	stream->startServingFrames();
	const uint64_t start = kel::platform::hostTimeNanos();
	const uint64_t before = context.buffers;
	for (auto _ : state)
		std::this_thread::sleep_for(std::chrono::seconds(1));
	const double seconds = double(kel::platform::hostTimeNanos() - start) * 1e-9;
	state.counters["buffers_per_second"] = double(context.buffers - before) / seconds;
	stream->stopServingFrames();
	CFRelease(context.queue);
}
BENCHMARK(BuffersPerSecond)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
