/*
 * Checks that a sink set with setSystemLogSink receives each line with its level and text, and
 * that an empty sink stops delivery.
 */
#include "kel/platform/SystemLog.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kel::platform;

TEST(SystemLog, LinesReachTheSinkUntilItIsRemoved)
{
	std::vector<std::pair<SystemLogLevel, std::string>> seen;
	setSystemLogSink([&](SystemLogLevel level, std::string_view text) {
		seen.emplace_back(level, std::string(text));
	});
	systemLog(SystemLogLevel::Error, "first line");
	systemLog(SystemLogLevel::Info, "second line");
	// Setting an empty function removes the sink, so "not seen" must not reach the vector.
	setSystemLogSink({});
	systemLog(SystemLogLevel::Info, "not seen");

	ASSERT_EQ(seen.size(), 2u);
	EXPECT_EQ(seen[0].first, SystemLogLevel::Error);
	EXPECT_EQ(seen[0].second, "first line");
	EXPECT_EQ(seen[1].second, "second line");
}
