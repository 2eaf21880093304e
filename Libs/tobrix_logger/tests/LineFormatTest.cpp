/*
 * Checks the line-format helpers against fixed inputs. It covers the fraction width for a whole
 * second and for values exact to the milli-, micro- and nanosecond, zero padding of a year below
 * 1000, the shape and local hour of the current stamp, and the tab-separated line layout with each
 * level's name.
 */
#include "LineFormat.h"

#include <gtest/gtest.h>
#include <regex>

using namespace tobrix_logger::detail;

TEST(LineFormat, FractionUsesFewestExactDigits)
{
	std::tm t{};
	t.tm_year = 2026 - 1900;
	t.tm_mon = 0;
	t.tm_mday = 5;
	t.tm_hour = 7;
	t.tm_min = 4;
	t.tm_sec = 9;

	const struct {
		long nanoseconds;
		const char *expected;
	} cases[] = {
		{ 0, "2026-01-05 07:04:09" },
		{ 70000000, "2026-01-05 07:04:09.070" },
		{ 100000000, "2026-01-05 07:04:09.100" },
		{ 123456000, "2026-01-05 07:04:09.123456" },
		{ 1000, "2026-01-05 07:04:09.000001" },
		{ 123456789, "2026-01-05 07:04:09.123456789" },
		{ 1, "2026-01-05 07:04:09.000000001" },
		{ 999999999, "2026-01-05 07:04:09.999999999" },
	};
	for (const auto &c : cases)
		EXPECT_EQ(formatTimestamp(t, c.nanoseconds), c.expected) << c.nanoseconds;

	t.tm_year = 999 - 1900;
	t.tm_hour = 23;
	EXPECT_EQ(formatTimestamp(t, 0), "0999-01-05 23:04:09");
}

TEST(LineFormat, CurrentTimestampIsLocalTime)
{
	const std::string stamp = currentTimestamp();
	EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?)")))
		<< stamp;

	// The hour is the local one.
	std::time_t now = std::time(nullptr);
	std::tm local{};
	localtime_r(&now, &local);
	char expected[32];
	std::strftime(expected, sizeof(expected), "%Y-%m-%d %H", &local);
	// Only the date and hour are compared, so the two clock readings can differ only when they
	// straddle an hour boundary.
	EXPECT_EQ(stamp.substr(0, 13), expected);
}

TEST(LineFormat, LineLayout)
{
	// The embedded newline is kept as it is: formatLine does not escape the text, it only appends
	// the final newline.
	EXPECT_EQ(formatLine(4, "2026-01-05 07:04:09.070", "two\nlines", "src/a.cpp", 42, "Run"),
		  "[Danger]\t[2026-01-05 07:04:09.070]\t[line:42]\t[file:src/a.cpp]\t[func:Run]\ttwo\nlines\n");

	const char *names[] = { "Trace", "Debug", "Info", "Warn", "Danger", "None" };
	for (uint32_t level = 0; level < 6; level++)
		EXPECT_EQ(levelName(level), names[level]);
}
