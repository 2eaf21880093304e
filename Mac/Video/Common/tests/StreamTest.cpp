// One slot build streaming from the stand-in streaming program, as a
// camera-using program sees it through the stand-in camera service.

#include "VideoTestSupport.h"

#include <kel/camera/FrameChecker.h>
#include <kel/camera/ServiceState.h>
#include <kel/platform/HostClock.h>

#include <fmt/format.h>
#include <regex>
#include <set>

using namespace videotest;

namespace {

using SlotOne = LoadedSlot<1>;

TEST_F(SlotOne, DeliversTimedFramesWithThePictureAndAcknowledgesEveryMessage)
{
	WebcamSetup setup("stream", { { "KEL_WEBCAM_COUNT", "60" }, { "KEL_WEBCAM_NOTIFY", "5" } });
	setup.writeMarker("2");
	ASSERT_TRUE(host);
	kel::camera::StreamConsumer consumer(*host, inspectPixels);
	ASSERT_EQ(consumer.status(), kCMIOHardwareNoError);
	const auto startedAt = std::chrono::steady_clock::now();
	ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);

	// Wait until the 60 frames of the stand-in have been seen, and at least
	// 40 buffers and a few more after that.
	ASSERT_TRUE(eventually([&] {
		auto frames = consumer.frames();
		return !frames.empty() && frames.back().tag == 59;
	}, 60s));
	ASSERT_TRUE(consumer.waitForFrames(std::max<size_t>(40, consumer.frameCount() + 5), 30s));
	ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);
	const auto stoppedAt = std::chrono::steady_clock::now();
	// Every buffer made has reached the consumer.
	ASSERT_TRUE(eventually([&] { return consumer.frameCount() >= consumer.alteredCalls(); }, 30s));
	const auto frames = consumer.frames();
	ASSERT_GE(frames.size(), 40u);

	std::set<int64_t> seen;
	bool pictureSeen = false;
	for (size_t i = 0; i < frames.size(); ++i) {
		const auto &frame = frames[i];
		SCOPED_TRACE(i);
		EXPECT_EQ(frame.width, 1280u);
		EXPECT_EQ(frame.height, 720u);
		EXPECT_EQ(frame.pixelFormat, uint32_t(kCVPixelFormatType_420YpCbCr8BiPlanarFullRange));
		EXPECT_EQ(frame.descriptionSubType, FourCharCode(kCVPixelFormatType_420YpCbCr8BiPlanarFullRange));
		EXPECT_EQ(frame.duration.value, 100);
		EXPECT_EQ(frame.duration.timescale, 3000);
		EXPECT_EQ(frame.presentationTime.timescale, 3000);
		EXPECT_EQ(frame.decodeTime.value, frame.presentationTime.value);
		if (i > 0) {
			EXPECT_EQ(frame.sequenceNumber, frames[i - 1].sequenceNumber + 1);
			EXPECT_EQ(frame.presentationTime.value, frames[i - 1].presentationTime.value + 100);
		}
		// Zero frames until the first picture arrives, then pictures.
		EXPECT_TRUE(frame.tag >= 0 || frame.tag == kZeroFrame) << frame.tag;
		EXPECT_TRUE(frame.tag >= 0 || !pictureSeen) << "a zero frame after a picture";
		if (frame.tag >= 0) {
			seen.insert(frame.tag);
			pictureSeen = true;
		}
	}
	// The plug-in took every one of the 60 pictures, and the last reached
	// the buffers. (How many of them a buffer showed depends on how the two
	// programs' clocks meet, which a busy machine shifts.)
	EXPECT_TRUE(seen.count(59));
	const std::string log = setup.eventLog(0);
	for (int frame = 0; frame < 60; ++frame)
		EXPECT_EQ(countOf(log, fmt::format("frame no = {}, width = 1280, height = 720", frame)), 1u) << frame;

	// Never faster than the timer: ticks fall on distinct periods of
	// 33,333,333 ns (the first at once), all between start and stop,
	// however late a busy machine makes them. How close to 30 a second they
	// keep is the frame benchmark's BuffersPerSecond: a busy machine makes
	// any lower bound a guess.
	const auto period = std::chrono::nanoseconds(33333333);
	EXPECT_LE(frames.size(), size_t((stoppedAt - startedAt) / period) + 2);

	// The stand-in was started once with the slot's arguments.
	const auto launches = setup.launches();
	ASSERT_EQ(launches.size(), 1u);
	ASSERT_EQ(launches[0].size(), 3u);
	EXPECT_EQ(launches[0][0], "-LLumoraLauncher");
	EXPECT_TRUE(std::regex_match(launches[0][1],
				     std::regex(std::regex_replace(setup.folder.string(), std::regex("[.+]"), "\\$&") +
						"/KEL_[A-Za-z0-9]{6}/KELsocket\\.sock")))
		<< launches[0][1];
	EXPECT_EQ(launches[0][2], "0");

	// It got one ACK for each of its 61 messages and CONTROL STOP at the end.
	ASSERT_TRUE(eventually([&] { return !setup.reports().empty(); }, 30s));
	EXPECT_EQ(setup.reports()[0].substr(setup.reports()[0].find(' ') + 1), "sent=61 acks=61 stop=1 end=stop");

	EXPECT_NE(log.find("Notification Type = 5"), std::string::npos);
	EXPECT_EQ(countOf(log, "recieve marker = 4"), 60u);
	EXPECT_EQ(log.find("[Trace]"), std::string::npos);
}

// Rows of the service's pixel buffers as wide as the picture, and wider.
class RowPadding
{
public:
	explicit RowPadding(size_t bytes) { kel::camera::setPixelRowPadding(bytes); }
	~RowPadding() { kel::camera::setPixelRowPadding(0); }
};

TEST_F(SlotOne, EveryBufferCarriesAWholeFrameWhateverTheRowPadding)
{
	ASSERT_TRUE(host);
	const auto size = kel::camera::FrameChecker::streamSize(*host);
	ASSERT_TRUE(size);
	for (const size_t padding : { size_t(0), size_t(64) }) {
		SCOPED_TRACE(padding);
		WebcamSetup setup("padding" + std::to_string(padding));
		RowPadding rows(padding);
		kel::camera::FrameChecker checker(size->first, size->second);
		kel::camera::StreamConsumer consumer(*host, [&](const auto &frame, CVPixelBufferRef pixels) {
			const auto verdict = checker.check(frame, pixels);
			if (!verdict.fault.empty())
				kel::camera::reportFault(verdict.fault);
			return verdict.frame;
		});
		ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);
		EXPECT_TRUE(eventually([&] {
			size_t pictures = 0;
			for (const auto &frame : consumer.frames())
				pictures += frame.tag >= 0;
			return pictures >= 20;
		}, 60s));
		ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);

		const auto frames = consumer.frames();
		ASSERT_FALSE(frames.empty());
		EXPECT_EQ(frames.back().bytesPerRow[0] > frames.back().width, padding > 0);
		EXPECT_EQ(frames.back().bytesPerRow[1] > frames.back().width, padding > 0);
		expectNoHostFaults();
	}
}

TEST_F(SlotOne, RestartContinuesTheSequenceOnANewTimeBase)
{
	WebcamSetup setup("restart");
	ASSERT_TRUE(host);
	kel::camera::StreamConsumer consumer(*host, inspectPixels);
	ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);
	ASSERT_TRUE(consumer.waitForFrames(10, 30s));
	ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);
	const uint64_t stoppedAt = kel::platform::hostTimeNanos();
	// The consumer may still be looking at the last buffers made.
	ASSERT_TRUE(eventually([&] { return consumer.frameCount() >= consumer.alteredCalls(); }, 30s));
	const auto before = consumer.frames();
	consumer.clear();
	std::this_thread::sleep_for(200ms);
	ASSERT_EQ(consumer.frameCount(), 0u);
	ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);
	ASSERT_TRUE(consumer.waitForFrames(3, 30s));
	ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);
	const auto after = consumer.frames();

	// The sequence goes on where it stopped; presentation times start from
	// the new first tick's host time, that many frames on.
	const auto &first = after.front();
	EXPECT_EQ(first.sequenceNumber, before.back().sequenceNumber + 1);
	const int64_t base = first.presentationTime.value - 100 * int64_t(first.sequenceNumber - 1);
	EXPECT_GE(base, int64_t(double(stoppedAt) / 1e9 * 3000));
	EXPECT_LE(base, int64_t(double(first.arrivalNanos) / 1e9 * 3000));
	EXPECT_GT(first.presentationTime.value, before.back().presentationTime.value);
}

TEST_F(SlotOne, AFullQueueSkipsTicksUntilTheConsumerDrains)
{
	WebcamSetup setup("full");
	ASSERT_TRUE(host);
	auto consumer = std::make_unique<kel::camera::StreamConsumer>(*host, inspectPixels, false);
	CMSimpleQueueRef queue = consumer->queue();
	ASSERT_EQ(CMSimpleQueueGetCapacity(queue), 30);
	const uint64_t calls = consumer->alteredCalls();
	ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);

	ASSERT_TRUE(eventually([&] { return CMSimpleQueueGetCount(queue) == 30; }, 30s));
	ASSERT_TRUE(eventually([&] { return countOf(setup.syslog(), "Quen: Queue is full, bailing out") >= 3; }, 30s));
	// No buffer was made for the skipped ticks.
	EXPECT_EQ(consumer->alteredCalls() - calls, 30u);
	EXPECT_EQ(CMSimpleQueueGetCount(queue), 30);

	// Room again: the next tick fills it.
	auto *oldest = static_cast<CMSampleBufferRef>(const_cast<void *>(CMSimpleQueueDequeue(queue)));
	ASSERT_NE(oldest, nullptr);
	const uint64_t sequence = CMIOSampleBufferGetSequenceNumber(oldest);
	CFRelease(oldest);
	ASSERT_TRUE(eventually([&] { return consumer->alteredCalls() - calls == 31; }, 30s));
	ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);

	// The last buffer in the queue follows the 30th directly.
	const void *element = nullptr;
	uint64_t last = 0;
	while ((element = CMSimpleQueueDequeue(queue))) {
		last = CMIOSampleBufferGetSequenceNumber(static_cast<CMSampleBufferRef>(const_cast<void *>(element)));
		CFRelease(element);
	}
	EXPECT_EQ(last, sequence + 30);
}

TEST_F(SlotOne, TheMarkerFileSetsTheEventLogLevel)
{
	ASSERT_TRUE(host);
	struct Case {
		std::optional<std::string> marker;
		bool logged;
		bool traces;
		bool infos;
	};
	// The stand-in exits at once after connecting: every attempt writes
	// a Danger line.
	const Case cases[] = {
		{ std::nullopt, false, false, false },
		{ "3", true, false, false },
		{ "", true, true, true },
		{ "junk", true, true, true },
		{ "  +2\n", true, false, true },
	};
	int number = 0;
	for (const auto &row : cases) {
		SCOPED_TRACE(row.marker.value_or("(none)"));
		WebcamSetup setup("marker" + std::to_string(number++), { { "KEL_WEBCAM_MODE", "exit-after-connect" } });
		if (row.marker)
			setup.writeMarker(*row.marker);
		ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);
		ASSERT_TRUE(eventually([&] { return setup.launches().size() >= 2; }, 30s));
		ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);

		const std::string log = setup.eventLog(0);
		EXPECT_EQ(!log.empty(), row.logged);
		if (!row.logged)
			continue;
		EXPECT_NE(log.find("[Danger]"), std::string::npos);
		EXPECT_NE(log.find("socket read failure."), std::string::npos);
		EXPECT_EQ(log.find("[Trace]") != std::string::npos, row.traces);
		EXPECT_EQ(log.find("[Info]") != std::string::npos, row.infos);
		EXPECT_EQ(log.find(std::string(92, '=')) != std::string::npos, row.infos);
		// After the stop the log is off again: a second stop, which would
		// write its separator line, writes nothing.
		const size_t size = log.size();
		ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);
		EXPECT_EQ(setup.eventLog(0).size(), size);
	}
}

} // namespace
