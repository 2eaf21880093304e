#pragma once

// Event log lines of the audio plug-in. Writing a line never throws: a
// failure to format or log is dropped, so no exception can reach the host.

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <utility>

namespace kelaudio {

inline constexpr uint32_t kLogTrace = 0;
inline constexpr uint32_t kLogDebug = 1;
inline constexpr uint32_t kLogInfo = 2;
inline constexpr uint32_t kLogWarn = 3;
inline constexpr uint32_t kLogDanger = 4;

inline constexpr const char *kEnterLine = ">>>>>>>>>>>>>>>>>>>>";
inline constexpr const char *kLeaveLine = "<<<<<<<<<<<<<<<<<<<<";

void writeLog(uint32_t level, const char *text, const char *file, int line, const char *function) noexcept;

template<typename... Args>
void writeLogf(uint32_t level, const char *file, int line, const char *function,
	       fmt::format_string<Args...> format, Args &&...args) noexcept
{
	try {
		std::string text = fmt::format(format, std::forward<Args>(args)...);
		writeLog(level, text.c_str(), file, line, function);
	} catch (...) {
	}
}

} // namespace kelaudio

#define KEL_AUDIO_LOG(level, text) ::kelaudio::writeLog(level, text, __FILE__, __LINE__, __func__)
#define KEL_AUDIO_LOGF(level, ...) ::kelaudio::writeLogf(level, __FILE__, __LINE__, __func__, __VA_ARGS__)
