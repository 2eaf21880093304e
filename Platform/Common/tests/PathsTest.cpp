/*
 * Checks that the temporary root comes from KEL_TEST_TMP_ROOT with a trailing slash, exists as a
 * folder and prefixes tempPath, and that the webcam and home folders follow their test variables
 * only while those are set.
 */
#include "kel/platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace kel::platform;

TEST(Paths, TempRootFollowsTheTestRootAndEndsInSlash)
{
	const char *root = std::getenv("KEL_TEST_TMP_ROOT");
	ASSERT_NE(root, nullptr) << "tests run with a temporary root of their own";
	std::string expected = root;
	// A root given as /tmp/run is expected back as /tmp/run/.
	if (expected.back() != '/')
		expected.push_back('/');
	EXPECT_EQ(tempRoot(), expected);
	EXPECT_EQ(tempPath("Ferrowisp.fw"), expected + "Ferrowisp.fw");
	EXPECT_TRUE(std::filesystem::is_directory(expected));
}

TEST(Paths, OverridesAreReadOnlyWhenSet)
{
	::setenv("KEL_TEST_WEBCAM_DIR", "/opt/stand-in", 1);
	EXPECT_EQ(webcamFolder(), "/opt/stand-in/");
	::unsetenv("KEL_TEST_WEBCAM_DIR");
	// With the variable unset the folder comes from elsewhere, yet must still end in a slash.
	EXPECT_NE(webcamFolder(), "/opt/stand-in/");
	EXPECT_EQ(webcamFolder().back(), '/');

	::setenv("KEL_TEST_HOME", "/home/someone", 1);
	EXPECT_EQ(userHomeFolder(), "/home/someone");
	::unsetenv("KEL_TEST_HOME");
	EXPECT_FALSE(userHomeFolder().empty());
}
