/*
 * Hands one log line to the logger library and drops any exception, so the noexcept promise holds.
 */
#include "DriverLog.h"

#include <tobrix_logger/TobrixLogger.h>

namespace kelaudio {

void writeLog(uint32_t level, const char *text, const char *file, int line, const char *function) noexcept
{
	try {
		TobrixLogger_Write(level, text, file, uint64_t(line), function);
	} catch (...) {
	}
}

} // namespace kelaudio
