// Files that another local user planted at the fixed names of the marker
// file and the log file: the provider neither blocks on them nor writes
// through them.

#include "Provider/AudioProvider.h"

#include <kel/platform/Paths.h>
#include <kel/testing/PlantedFifo.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using kel::testing::PlantedFifo;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path &path)
{
	std::ifstream file(path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

void startAndStop()
{
	AudioProvider provider;
	provider.Start();
	provider.Stop();
}

class AudioPlantedFiles : public ::testing::Test
{
protected:
	void SetUp() override { TearDown(); }
	void TearDown() override
	{
		for (const fs::path &path : { marker_, log_, victim_ })
			fs::remove(path);
	}

	const fs::path marker_ = kel::platform::tempPath("Ferrowisp.fw");
	const fs::path log_ = kel::platform::tempPath("KELDriver_Audio1.log");
	const fs::path victim_ = kel::platform::tempPath("victim");
};

TEST_F(AudioPlantedFiles, AFifoMarkerCountsAsUnreadable)
{
	// Read, it would give level 5 and no Info line.
	const auto fifo = PlantedFifo::withWriter(marker_, "5\n");
	ASSERT_TRUE(fifo.ready());
	startAndStop();
	const std::string log = readFile(log_);
	EXPECT_NE(log.find("[Info]"), std::string::npos) << "an unreadable marker means level 2";
	EXPECT_EQ(log.find("[Trace]"), std::string::npos);
}

TEST_F(AudioPlantedFiles, NothingIsWrittenThroughAPlantedLogFile)
{
	std::ofstream(marker_) << "0";
	std::ofstream(victim_) << "keep\n";
	fs::create_hard_link(victim_, log_);
	startAndStop();
	EXPECT_EQ(readFile(victim_), "keep\n");
	fs::remove(log_);

	const auto fifo = PlantedFifo::withReader(log_);
	ASSERT_TRUE(fifo.ready());
	startAndStop();
	EXPECT_FALSE(fifo.receivedAnything());
}

} // namespace
