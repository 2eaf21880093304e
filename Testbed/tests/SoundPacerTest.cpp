// The credit FIFO from both ends: a reader of sound and a sender it paces.
#include <kel/platform/Paths.h>
#include <kel/testbed/BlockCredit.h>
#include <kel/testbed/SoundPacer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using kel::testbed::BlockCredit;
using kel::testbed::SoundPacer;

namespace {

// Takes every credit there is now, without waiting for more.
int takeAll(BlockCredit &credit)
{
	int taken = 0;
	while (taken < 1000 && credit.take([] { return false; }, std::chrono::milliseconds(0)))
		taken++;
	return taken;
}

} // namespace

TEST(SoundPacer, LetsTheSenderRunAWindowAheadOfWhatWasRead)
{
	constexpr uint64_t kBlockFrames = 480;
	auto pacer = std::make_unique<SoundPacer>(kel::platform::tempPath("pacer.fifo"), kBlockFrames);
	ASSERT_TRUE(pacer->isOpen());
	BlockCredit credit(pacer->path());
	ASSERT_TRUE(credit.usable());

	EXPECT_EQ(takeAll(credit), int(SoundPacer::kWindow));
	// Only whole blocks read make room, and credit once given stays given.
	pacer->framesRead(3 * kBlockFrames - 1);
	EXPECT_EQ(takeAll(credit), 2);
	pacer->framesRead(3 * kBlockFrames);
	pacer->framesRead(kBlockFrames);
	EXPECT_EQ(takeAll(credit), 1);

	// Once the reader has gone nobody paces the sender.
	pacer.reset();
	EXPECT_TRUE(credit.take([] { return true; }, std::chrono::milliseconds(0)));
}
