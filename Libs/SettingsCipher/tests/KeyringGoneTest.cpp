// Enciphering with the keyring daemon gone, in a session bus of the test's
// own: the probe program does the work, this test sets up its session.
#include "PrivateKeyringSession.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyringGoneTest, EncryptionFailsAndWritesNothing)
{
	auto status = runInPrivateKeyringSession(KEL_KEYRING_PROBE);
	ASSERT_TRUE(status.has_value()) << "the probe did not run or end";
	EXPECT_EQ(*status, 0) << "see the probe's lines above";
}

} // namespace
