#pragma once

// Diagnostic output of the plug-in: the event log (TobrixLogger_Write, on
// only while a stream runs and the marker file exists) and the system log
// lines of the host-facing objects, which all begin "Quen: ".

#include <fmt/format.h>
#include <string>
#include <string_view>
#include <tobrix_logger/TobrixLogger.h>

namespace kelvideo {

enum Level : uint32_t {
	Trace = 0,
	Debug = 1,
	Info = 2,
	Warn = 3,
	Danger = 4,
};

void Write(Level level, const std::string &text, const char *file, int line, const char *function);

// Writes ">>>>>>>>>>>>>>>>>>>>" at Trace when made and
// "<<<<<<<<<<<<<<<<<<<<" when it goes out of scope.
class TraceScope
{
public:
	TraceScope(const char *file, int line, const char *function);
	~TraceScope();

private:
	const char *_file;
	int _line;
	const char *_function;
};

// One system log line: "Quen: " and the text.
void Quen(std::string_view text);

template<typename... Args>
void Quen(fmt::format_string<Args...> format, Args &&...args)
{
	Quen(std::string_view(fmt::format(format, std::forward<Args>(args)...)));
}

} // namespace kelvideo

#define KEL_LOG(level, text) ::kelvideo::Write(level, text, __FILE__, __LINE__, __func__)
#define KEL_LOG_AS(level, text, function) ::kelvideo::Write(level, text, __FILE__, __LINE__, function)
#define KEL_TRACE() ::kelvideo::TraceScope kelTraceScope_(__FILE__, __LINE__, __func__)
