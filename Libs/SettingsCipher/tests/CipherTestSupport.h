/*
 * Test helper that installs a system-log sink for its own lifetime and records every line, so
 * tests can check which outcomes the library logged. The sink may run on other threads, so each
 * access takes the mutex.
 */
#pragma once

#include "kel/platform/SystemLog.h"

#include <mutex>
#include <string>
#include <vector>

// Collects the lines the library writes to the system log.
class SystemLogCapture
{
public:
	SystemLogCapture()
	{
		kel::platform::setSystemLogSink([this](kel::platform::SystemLogLevel, std::string_view text) {
			std::lock_guard lock(mutex_);
			lines_.emplace_back(text);
		});
	}
	~SystemLogCapture() { kel::platform::setSystemLogSink({}); }

	std::vector<std::string> lines()
	{
		std::lock_guard lock(mutex_);
		// Returns a copy, so callers can loop over it without holding the lock.
		return lines_;
	}
	bool contains(const std::string &line)
	{
		for (const auto &l : lines())
			if (l == line)
				return true;
		return false;
	}
	void clear()
	{
		std::lock_guard lock(mutex_);
		lines_.clear();
	}

private:
	std::mutex mutex_;
	std::vector<std::string> lines_;
};
