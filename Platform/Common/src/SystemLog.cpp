/*
 * Sends each line to syslog, to a file in test builds and to one replaceable in-process sink. The
 * sink and its mutex are function-local statics, so they exist for any caller. One mutex guards
 * both replacing the sink and calling it, so a sink is never swapped while it runs.
 */
#include "kel/platform/SystemLog.h"

#include "kel/platform/Paths.h"

#include <fcntl.h>
#include <mutex>
#include <string>
#include <syslog.h>
#include <unistd.h>

namespace kel::platform {

namespace {

std::mutex &sinkMutex()
{
	static std::mutex mutex;
	return mutex;
}

SystemLogSink &sinkSlot()
{
	static SystemLogSink sink;
	return sink;
}

int priorityOf(SystemLogLevel level)
{
	switch (level) {
	case SystemLogLevel::Debug:
		return LOG_DEBUG;
	case SystemLogLevel::Info:
		return LOG_INFO;
	case SystemLogLevel::Default:
		return LOG_NOTICE;
	case SystemLogLevel::Error:
		return LOG_ERR;
	case SystemLogLevel::Fault:
		return LOG_CRIT;
	}
	return LOG_NOTICE;
}

void appendToTestFile(std::string_view text)
{
	auto path = testOverride("KEL_TEST_SYSLOG_FILE");
	if (!path)
		return;
	// The file is opened for every line; O_APPEND puts each write at the current end even when
	// another process writes too.
	int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd < 0)
		return;
	std::string line(text);
	line.push_back('\n');
	[[maybe_unused]] ssize_t written = ::write(fd, line.data(), line.size());
	::close(fd);
}

} // namespace

void systemLog(SystemLogLevel level, std::string_view text)
{
	// The text is passed as an argument to "%s", so a percent sign in it is not read as a
	// conversion.
	std::string line(text);
	::syslog(priorityOf(level), "%s", line.c_str());
	appendToTestFile(line);

	std::lock_guard lock(sinkMutex());
	// The sink runs while the lock is held, so a sink must not call systemLog or setSystemLogSink.
	if (sinkSlot())
		sinkSlot()(level, line);
}

void setSystemLogSink(SystemLogSink sink)
{
	std::lock_guard lock(sinkMutex());
	sinkSlot() = std::move(sink);
}

} // namespace kel::platform
