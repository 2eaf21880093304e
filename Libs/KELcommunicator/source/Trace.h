#pragma once

#include <tobrix_logger/TobrixLogger.h>

#include <cstdint>
#include <string>

namespace KELCommunicator::detail {

// Where a log call was made. The function is its bare name, as every other
// caller of the event log writes it, not the whole signature.
struct CallSite {
	const char *file;
	uint64_t line;
	const char *function;

	static CallSite current(const char *file = __builtin_FILE(), uint64_t line = __builtin_LINE(),
				const char *function = __builtin_FUNCTION())
	{
		return { file, line, function };
	}
};

inline void log(TobrixLoggerLogLevel level, const std::string &text, const CallSite &where = CallSite::current())
{
	TobrixLogger_Write(uint32_t(level), text.c_str(), where.file, where.line, where.function);
}

// The trace lines that mark entry and successful exit of an operation.
inline void traceEnter(const CallSite &where = CallSite::current())
{
	TobrixLogger_Write(uint32_t(TobrixLoggerLogLevel::Trace), ">>>>>>>>>>>>>>>>>>>>", where.file, where.line,
			   where.function);
}

inline void traceExit(const CallSite &where = CallSite::current())
{
	TobrixLogger_Write(uint32_t(TobrixLoggerLogLevel::Trace), "<<<<<<<<<<<<<<<<<<<<", where.file, where.line,
			   where.function);
}

} // namespace KELCommunicator::detail
