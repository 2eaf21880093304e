#include "RequestLog.h"

#include <nlohmann/json.hpp>

#include <time.h>

RequestLog::RequestLog(const std::string &path)
{
	if (!path.empty())
		file_ = std::fopen(path.c_str(), "a");
}

RequestLog::~RequestLog()
{
	if (file_)
		std::fclose(file_);
}

void RequestLog::write(const Entry &entry)
{
	if (!file_)
		return;
	// CLOCK_MONOTONIC, so a test on the same machine can compare times.
	timespec now{};
	clock_gettime(CLOCK_MONOTONIC, &now);
	nlohmann::json line = {
		{"event", entry.event},
		{"time_us", int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000},
		{"path", entry.path},
		{"query", entry.query},
		{"group", entry.group},
		{"referer", entry.referer},
		{"authorization", entry.authorization},
		{"status", entry.status},
		{"remote_port", entry.remotePort},
	};
	// Whatever bytes a client sent, the log stays valid UTF-8.
	const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
	std::lock_guard lock(mutex_);
	std::fputs(text.c_str(), file_);
	std::fflush(file_);
}
