// All five slot builds in one host process, streaming at once: each keeps
// its own globals, its own streaming program and its own event log.

#include "VideoTestSupport.h"

#include <fmt/format.h>
#include <set>

using namespace videotest;

namespace {

TEST(FiveSlots, StreamAtOnceWithTheirOwnLogs)
{
	WebcamSetup setup("five", { { "KEL_WEBCAM_FPS", "10" } });
	setup.writeMarker("2");

	std::vector<std::unique_ptr<kel::camera::PlugInHost>> hosts;
	std::vector<std::unique_ptr<kel::camera::StreamConsumer>> consumers;
	for (int slot = 1; slot <= 5; ++slot) {
		hosts.push_back(loadSlot(slot));
		ASSERT_TRUE(hosts.back());
		consumers.push_back(std::make_unique<kel::camera::StreamConsumer>(*hosts.back(), inspectPixels));
	}
	for (auto &host : hosts)
		ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);

	// Every slot shows the stand-in's pictures at its own size.
	for (size_t i = 0; i < consumers.size(); ++i) {
		SCOPED_TRACE(i + 1);
		EXPECT_TRUE(eventually([&] {
			size_t pictures = 0;
			for (const auto &frame : consumers[i]->frames())
				pictures += frame.tag >= 3;
			return pictures >= 3;
		}, 30s));
	}
	for (auto &host : hosts)
		ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);

	for (size_t i = 0; i < consumers.size(); ++i) {
		SCOPED_TRACE(i + 1);
		const auto frames = consumers[i]->frames();
		ASSERT_FALSE(frames.empty());
		const size_t width = i < 3 ? 1280 : 1920;
		const size_t height = i < 3 ? 720 : 1080;
		for (size_t f = 1; f < frames.size(); ++f)
			ASSERT_EQ(frames[f].sequenceNumber, frames[f - 1].sequenceNumber + 1);
		EXPECT_EQ(frames.back().width, width);
		EXPECT_EQ(frames.back().height, height);

		// Its own log file, with its own frames only.
		const std::string log = setup.eventLog(int(i));
		EXPECT_NE(log.find(fmt::format("width = {}, height = {}", width, height)), std::string::npos);
		EXPECT_EQ(log.find(fmt::format("width = {}", i < 3 ? 1920 : 1280)), std::string::npos);
		EXPECT_EQ(countOf(log, std::string(92, '=')), 2u);
	}

	// Five programs, one per slot index, each told to stop.
	const auto launches = setup.launches();
	ASSERT_EQ(launches.size(), 5u);
	std::set<std::string> indices;
	for (const auto &arguments : launches)
		indices.insert(arguments.at(2));
	EXPECT_EQ(indices, (std::set<std::string>{ "0", "1", "2", "3", "4" }));
	ASSERT_TRUE(eventually([&] { return setup.reports().size() == 5; }, 30s));
	for (const auto &report : setup.reports())
		EXPECT_NE(report.find("stop=1"), std::string::npos) << report;

	// The service lets the five go.
	consumers.clear();
	hosts.clear();
	expectNoHostFaults();
}

} // namespace
