#pragma once

#include <QString>

#include <cstdint>

// The application's log wrappers. Each message goes to standard output in
// its quoted, one-line form and to the event log with the caller's source
// position (which defaults to the call site).
void WriteLog(const QString &text, const char *file, int64_t line, const char *function,
	      uint32_t level);

inline void LogTrace(const QString &text, const char *file = __builtin_FILE(),
		     int64_t line = __builtin_LINE(), const char *function = __builtin_FUNCTION())
{
	WriteLog(text, file, line, function, 0);
}

inline void LogDebug(const QString &text, const char *file = __builtin_FILE(),
		     int64_t line = __builtin_LINE(), const char *function = __builtin_FUNCTION())
{
	WriteLog(text, file, line, function, 1);
}

inline void LogInfo(const QString &text, const char *file = __builtin_FILE(),
		    int64_t line = __builtin_LINE(), const char *function = __builtin_FUNCTION())
{
	WriteLog(text, file, line, function, 2);
}

inline void LogDanger(const QString &text, const char *file = __builtin_FILE(),
		      int64_t line = __builtin_LINE(), const char *function = __builtin_FUNCTION())
{
	WriteLog(text, file, line, function, 4);
}

// The quoted form written to standard output: between double quotes, with
// '"' and '\' escaped and control characters as backslash escapes, so every
// message takes exactly one line.
QString QuotedLogText(const QString &text);
