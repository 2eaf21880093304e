// Files that another local user planted at the fixed names of the marker
// file and the log file: the plug-in neither blocks on them nor writes
// through them.

#include "VideoTestSupport.h"

#include <kel/testing/PlantedFifo.h>

using namespace videotest;
using kel::testing::PlantedFifo;

namespace {

class PlantedFiles : public LoadedSlot<1>
{
protected:
	// One stream start that ends after the stand-in connected twice.
	void streamBriefly(const WebcamSetup &setup)
	{
		ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);
		ASSERT_TRUE(eventually([&] { return setup.launches().size() >= 2; }, 30s));
		ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);
	}
};

TEST_F(PlantedFiles, AFifoMarkerCountsAsUnreadable)
{
	ASSERT_TRUE(host);
	WebcamSetup setup("fifo-marker", { { "KEL_WEBCAM_MODE", "exit-after-connect" } });
	// Read, it would give level 5 and no Info line.
	const auto marker = PlantedFifo::withWriter(setup.folder / "Ferrowisp.fw", "5\n");
	ASSERT_TRUE(marker.ready());
	streamBriefly(setup);

	const std::string log = setup.eventLog(0);
	EXPECT_NE(log.find("[Info]"), std::string::npos) << "an unreadable marker means level 2";
	EXPECT_EQ(log.find("[Trace]"), std::string::npos);
}

TEST_F(PlantedFiles, NothingIsWrittenThroughAPlantedLogFile)
{
	ASSERT_TRUE(host);
	WebcamSetup setup("planted-log", { { "KEL_WEBCAM_MODE", "exit-after-connect" } });
	setup.writeMarker("0");
	const std::filesystem::path log = setup.folder / "KELDriver_Video0.log";
	const std::filesystem::path victim = setup.folder / "victim";

	std::ofstream(victim) << "keep\n";
	std::filesystem::create_hard_link(victim, log);
	streamBriefly(setup);
	EXPECT_EQ(readFile(victim), "keep\n");
	std::filesystem::remove(log);

	const auto fifo = PlantedFifo::withReader(log);
	ASSERT_TRUE(fifo.ready());
	streamBriefly(setup);
	EXPECT_FALSE(fifo.receivedAnything());
}

} // namespace
