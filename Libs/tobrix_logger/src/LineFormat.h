#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace tobrix_logger::detail {

// "Trace" ... "None" for the six levels, the decimal number for any other.
std::string levelName(uint32_t level);

// "YYYY-MM-DD hh:mm:ss" followed by the fraction of the second as "." and 3, 6
// or 9 digits, the fewest that show it exactly; nothing for a whole second.
std::string formatTimestamp(const std::tm &localTime, long nanoseconds);

// The time stamp of the current local time.
std::string currentTimestamp();

// "[level]\t[stamp]\t[line:N]\t[file:F]\t[func:f]\ttext\n".
std::string formatLine(uint32_t level, std::string_view timestamp, std::string_view text,
		       std::string_view file, uint64_t line, std::string_view function);

} // namespace tobrix_logger::detail
