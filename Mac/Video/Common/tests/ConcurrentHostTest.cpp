// The service asks a slot build's properties from several threads while a
// program starts and stops its stream, then tears the plug-in down and
// releases it.

#include "VideoTestSupport.h"

#include <atomic>

using namespace videotest;

namespace {

// Joins the asking threads however the test ends.
class Askers
{
public:
	// Stopping in the destructor joins the threads even when an ASSERT leaves the test early.
	~Askers() { stop(); }

	void start(int count, const std::function<bool(int)> &ask)
	{
		for (int thread = 0; thread < count; ++thread)
			threads_.emplace_back([this, ask, thread] {
				// Each thread asks in a loop until stop, counting every round as answered or
				// failed.
				while (!done_.load())
					(ask(thread) ? answered_ : failed_)++;
			});
	}
	void stop()
	{
		done_ = true;
		for (auto &thread : threads_)
			thread.join();
		// Cleared so that the destructor's stop, after an explicit one, joins nothing a second
		// time.
		threads_.clear();
	}
	uint64_t answered() const { return answered_.load(); }
	uint64_t failed() const { return failed_.load(); }

private:
	std::atomic<bool> done_{ false };
	std::atomic<uint64_t> answered_{ 0 };
	std::atomic<uint64_t> failed_{ 0 };
	std::vector<std::thread> threads_;
};

// Asks for an object-valued property and releases what the caller owns.
bool askObject(const kel::camera::PlugInHost &host, CMIOObjectID object, CMIOObjectPropertySelector selector)
{
	// The caller owns a returned object, so it is released here; only a non-null object counts as
	// answered.
	auto value = host.getObject(object, selector);
	if (value && *value)
		CFRelease(*value);
	return value && *value;
}

TEST(ConcurrentHost, PropertiesAskedFromSeveralThreadsWhileTheStreamStartsAndStops)
{
	WebcamSetup setup("concurrent", { { "KEL_WEBCAM_FPS", "15" } });
	auto host = loadSlot(3);
	ASSERT_TRUE(host);
	const CMIOObjectID device = host->deviceId();
	const CMIOObjectID stream = host->streamId();

	Askers askers;
	askers.start(4, [&](int thread) {
		bool good = host->getString(device, kCMIOObjectPropertyName) == "Zemi Camera 3 (Parvolo)";
		good &= host->getUInt32(device, kCMIODevicePropertyStreams) == stream;
		good &= host->getDouble(stream, kCMIOStreamPropertyFrameRate) == 30.0;
		good &= host->getString(host->plugInId(), kCMIOObjectPropertyName).has_value();
		good &= askObject(*host, stream, kCMIOStreamPropertyFormatDescription);
		good &= askObject(*host, stream, kCMIOStreamPropertyFormatDescriptions);
		good &= askObject(*host, stream, kCMIOStreamPropertyClock);
		// Each thread sets its own value (100 to 103). The read back is checked only for being
		// present, since another thread may have set it in between.
		const uint32_t master = 100 + uint32_t(thread);
		good &= host->setData(device, kCMIODevicePropertyDeviceMaster, sizeof master, &master) ==
			kCMIOHardwareNoError;
		good &= host->getUInt32(device, kCMIODevicePropertyDeviceMaster).has_value();
		return good;
	});

	// Six start and stop rounds, each waiting for five frames while the askers keep running.
	for (int round = 0; round < 6; ++round) {
		SCOPED_TRACE(round);
		kel::camera::StreamConsumer consumer(*host, inspectPixels);
		EXPECT_EQ(host->startStream(), kCMIOHardwareNoError);
		EXPECT_TRUE(consumer.waitForFrames(5, 30s));
		EXPECT_EQ(host->stopStream(), kCMIOHardwareNoError);
	}
	// Stopped before the counts are read and before the plug-in is torn down.
	askers.stop();
	EXPECT_GT(askers.answered(), 0u);
	EXPECT_EQ(askers.failed(), 0u);

	host.reset();
	expectNoHostFaults();
}

} // namespace
