/*
 * Forwards the plug-in's log calls. Write and TraceScope pass the text, file, line and function to
 * the event log writer, widening the line number to 64 bits. Quen puts its prefix before the text
 * and sends the line to the system log.
 */
#include "Log.h"

#include <kel/platform/SystemLog.h>

namespace kelvideo {

void Write(Level level, const std::string &text, const char *file, int line, const char *function)
{
	TobrixLogger_Write(level, text.c_str(), file, uint64_t(line), function);
}

TraceScope::TraceScope(const char *file, int line, const char *function)
	: _file(file), _line(line), _function(function)
{
	TobrixLogger_Write(Trace, ">>>>>>>>>>>>>>>>>>>>", _file, uint64_t(_line), _function);
}

TraceScope::~TraceScope()
{
	TobrixLogger_Write(Trace, "<<<<<<<<<<<<<<<<<<<<", _file, uint64_t(_line), _function);
}

void Quen(std::string_view text)
{
	std::string line = "Quen: ";
	line += text;
	kel::platform::systemLog(kel::platform::SystemLogLevel::Default, line);
}

} // namespace kelvideo
