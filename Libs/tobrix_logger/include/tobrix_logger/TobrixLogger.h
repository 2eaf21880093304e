#pragma once

// The event log of every deliverable: one process-wide configuration (a log
// file and a minimum level), level filtering, and one tab-separated line with
// a local time stamp appended to the log file per message.
//
// The log is off until TobrixLogger_Init is called with a path. Failures of
// the file system are never reported to the caller: a line that cannot be
// written is lost silently.

#include <stdint.h>

#if defined(__GNUC__)
#define TOBRIX_LOGGER_EXPORT __attribute__((visibility("default")))
#else
#define TOBRIX_LOGGER_EXPORT
#endif

#ifdef __cplusplus
#include <optional>
#include <string_view>

// Message levels; the names are written into the log lines as spelled here.
enum class TobrixLoggerLogLevel : uint32_t {
	Trace = 0,
	Debug = 1,
	Info = 2,
	Warn = 3,
	Danger = 4,
	None = 5,
};

// Result of both entry points.
enum class ErrorCode : int32_t {
	Success = 0,
	Failure = 1,
};

extern "C" {
#endif

// Switches the log on with a copy of path (valid UTF-8) and the minimum level,
// or off when path is null or level is 6. Returns 0, or 1 when path is not
// valid UTF-8 (the configuration then stays as it was).
TOBRIX_LOGGER_EXPORT int32_t TobrixLogger_Init(uint32_t level, const char *path);

// Appends one line for a message of the given level when the log is on and
// level is at or above the minimum. text, file and function must not be null
// and must be valid UTF-8; the first one that is not gives 1 and a description
// of the encoding error on standard output. Otherwise returns 0, whether or not
// the line could be written. When the call returns, the line is in the file.
TOBRIX_LOGGER_EXPORT int32_t TobrixLogger_Write(uint32_t level, const char *text, const char *file,
						uint64_t line, const char *function);

#ifdef __cplusplus
} // extern "C"

namespace tobrix_logger::interface {

// What the entry points do after their UTF-8 checks: the texts given here
// must already be valid UTF-8. Both return 0.
TOBRIX_LOGGER_EXPORT int32_t init(uint32_t level, std::optional<std::string_view> path);
TOBRIX_LOGGER_EXPORT int32_t write(uint32_t level, std::string_view text, std::string_view file,
				   uint64_t line, std::string_view function);

} // namespace tobrix_logger::interface
#endif
