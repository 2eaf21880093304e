#pragma once

#include <cstdio>
#include <mutex>
#include <string>

// One JSON line per event, so tests can see what was asked, when and how.
// Events: "arrive" when a request comes in, "answer" when its answer (or
// challenge, or error) is sent, "close" when the connection is dropped.
class RequestLog
{
public:
	explicit RequestLog(const std::string &path);
	~RequestLog();

	struct Entry {
		std::string event;
		std::string path;
		std::string query;
		std::string group;
		std::string referer;
		std::string authorization; // loggable form only
		int status = 0;
		int remotePort = 0;
	};

	void write(const Entry &entry);

private:
	std::mutex mutex_;
	std::FILE *file_ = nullptr;
};
