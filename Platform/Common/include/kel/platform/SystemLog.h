#pragma once

#include <functional>
#include <string_view>

namespace kel::platform {

// Levels of the system log, mapped onto syslog priorities.
enum class SystemLogLevel {
	Debug,
	Info,
	Default,
	Error,
	Fault,
};

// Writes one line to the system log (syslog). The line also goes to the sink
// set with setSystemLogSink(), and, in test builds, is appended to the file
// named by KEL_TEST_SYSLOG_FILE so that tests in another process can read it.
void systemLog(SystemLogLevel level, std::string_view text);

using SystemLogSink = std::function<void(SystemLogLevel, std::string_view)>;

// Replaces the in-process sink; an empty function removes it.
void setSystemLogSink(SystemLogSink sink);

} // namespace kel::platform
