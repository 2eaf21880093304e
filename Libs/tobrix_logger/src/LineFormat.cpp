/*
 * Builds the text of one log line: the level name, a local time stamp with only as many fraction
 * digits as the nanoseconds need, the source line, file and function, and then the message.
 * currentTimestamp reads the real-time clock and converts it with localtime_r. formatLine joins
 * the parts with tabs and ends the line with a newline.
 */
#include "LineFormat.h"

#include <array>
#include <cstdio>
#include <time.h>

namespace tobrix_logger::detail {

std::string levelName(uint32_t level)
{
	static constexpr std::array<std::string_view, 6> names = {
		"Trace", "Debug", "Info", "Warn", "Danger", "None",
	};
	// Levels past the named ones are written as their number, so 9 gives "9".
	if (level < names.size())
		return std::string(names[level]);
	return std::to_string(level);
}

std::string formatTimestamp(const std::tm &localTime, long nanoseconds)
{
	char buffer[64];
	int length = std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d %02d:%02d:%02d",
				   localTime.tm_year + 1900, localTime.tm_mon + 1, localTime.tm_mday,
				   localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
	std::string stamp(buffer, length > 0 ? size_t(length) : 0);

	// A zero or out-of-range fraction leaves whole seconds only.
	if (nanoseconds <= 0 || nanoseconds >= 1000000000)
		return stamp;
	// Trailing zeros are dropped by choosing the unit: 250000000 ns gives .250, 2000 ns gives
	// .000002, and 7 ns gives .000000007.
	if (nanoseconds % 1000000 == 0)
		length = std::snprintf(buffer, sizeof(buffer), ".%03ld", nanoseconds / 1000000);
	else if (nanoseconds % 1000 == 0)
		length = std::snprintf(buffer, sizeof(buffer), ".%06ld", nanoseconds / 1000);
	else
		length = std::snprintf(buffer, sizeof(buffer), ".%09ld", nanoseconds);
	stamp.append(buffer, length > 0 ? size_t(length) : 0);
	return stamp;
}

std::string currentTimestamp()
{
	timespec now{};
	clock_gettime(CLOCK_REALTIME, &now);
	// Load the host's time-zone rules once, before threads race to do it.
	static const bool zoneLoaded = (tzset(), true);
	(void)zoneLoaded;
	std::tm localTime{};
	localtime_r(&now.tv_sec, &localTime);
	return formatTimestamp(localTime, now.tv_nsec);
}

std::string formatLine(uint32_t level, std::string_view timestamp, std::string_view text,
		       std::string_view file, uint64_t line, std::string_view function)
{
	std::string result;
	// Room for the fixed brackets and labels plus the variable parts, so appending does not make
	// the string grow again.
	result.reserve(64 + timestamp.size() + text.size() + file.size() + function.size());
	result += '[';
	result += levelName(level);
	result += "]\t[";
	result += timestamp;
	result += "]\t[line:";
	result += std::to_string(line);
	result += "]\t[file:";
	result += file;
	result += "]\t[func:";
	result += function;
	result += "]\t";
	result += text;
	result += '\n';
	return result;
}

} // namespace tobrix_logger::detail
