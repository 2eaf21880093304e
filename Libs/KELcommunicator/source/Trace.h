#pragma once

#include <tobrix_logger/TobrixLogger.h>

#include <source_location>
#include <string>

namespace KELCommunicator::detail {

inline void log(TobrixLoggerLogLevel level, const std::string &text,
		const std::source_location &where = std::source_location::current())
{
	TobrixLogger_Write(uint32_t(level), text.c_str(), where.file_name(), where.line(),
			   where.function_name());
}

// The trace lines that mark entry and successful exit of an operation.
inline void traceEnter(const std::source_location &where = std::source_location::current())
{
	TobrixLogger_Write(uint32_t(TobrixLoggerLogLevel::Trace), ">>>>>>>>>>>>>>>>>>>>",
			   where.file_name(), where.line(), where.function_name());
}

inline void traceExit(const std::source_location &where = std::source_location::current())
{
	TobrixLogger_Write(uint32_t(TobrixLoggerLogLevel::Trace), "<<<<<<<<<<<<<<<<<<<<",
			   where.file_name(), where.line(), where.function_name());
}

} // namespace KELCommunicator::detail
