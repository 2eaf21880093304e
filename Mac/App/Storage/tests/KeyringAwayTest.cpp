// Storing a camera while the keyring is away for a moment, in a session bus
// of the test's own: the probe program does the work.
#include "PrivateKeyringSession.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyringAwayTest, CamerasSurviveAKeyringThatIsAwayForAMoment)
{
	auto status = runInPrivateKeyringSession(KEL_KEYRING_AWAY_PROBE);
	ASSERT_TRUE(status.has_value()) << "the probe did not run or end";
	EXPECT_EQ(*status, 0) << "see the probe's lines above";
}

} // namespace
