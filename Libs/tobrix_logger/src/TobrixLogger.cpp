#include "tobrix_logger/TobrixLogger.h"

#include "LineFormat.h"
#include "Utf8Check.h"
#include "WorkerPool.h"

#include <kel/platform/OwnedFile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tobrix_logger {

namespace {

// Level value that marks the configuration as absent.
constexpr uint32_t kAbsent = 6;

struct LoggerConfig {
	std::string path;
	uint32_t level = kAbsent;

	bool present() const { return level != kAbsent; }
};

struct State {
	std::shared_mutex lock;
	LoggerConfig config;
};

State &state()
{
	// Never destroyed, like the pool: a log call made while the process
	// ends must still find it.
	static State *instance = new State;
	return *instance;
}

// Writes all of data, retrying short writes and interruptions.
void appendAll(int fd, const std::string &data)
{
	size_t done = 0;
	while (done < data.size()) {
		ssize_t n = ::write(fd, data.data() + done, data.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return;
		done += size_t(n);
	}
}

// The line writer; runs on a pool worker. Every failure loses the line
// silently.
void writeLine(uint32_t level, std::string_view text, std::string_view file, uint64_t line,
	       std::string_view function)
{
	State &s = state();
	std::shared_lock lock(s.lock);
	const LoggerConfig &config = s.config;
	if (!config.present() || config.level > level)
		return;

	const std::string content = detail::formatLine(level, detail::currentTimestamp(), text, file,
						       line, function);

	const std::filesystem::path path(config.path);
	const std::filesystem::path parent = path.parent_path();
	if (!parent.empty()) {
		struct stat status;
		if (::stat(parent.c_str(), &status) != 0) {
			std::error_code error;
			std::filesystem::create_directories(parent, error);
			if (error)
				return;
		}
	}

	// The log files sit at fixed names in a shared folder: whatever another
	// user planted there (a link, a FIFO) is a file that cannot be opened.
	int fd = kel::platform::openOwnedFile(config.path, O_WRONLY | O_CREAT | O_APPEND, 0666);
	if (fd < 0)
		return;
	appendAll(fd, content);
	::close(fd);
}

void setConfig(uint32_t level, std::optional<std::string_view> path)
{
	State &s = state();
	std::unique_lock lock(s.lock);
	if (path) {
		s.config.path.assign(path->data(), path->size());
		s.config.level = level;
	} else {
		s.config = LoggerConfig{};
	}
}

// Whether a message of this level would be dropped by the filter. Checked on
// the caller's side so that a filtered-out call costs no hand-over.
bool filteredOut(uint32_t level)
{
	State &s = state();
	std::shared_lock lock(s.lock);
	return !s.config.present() || s.config.level > level;
}

bool checkUtf8(std::string_view text)
{
	const auto error = detail::findUtf8Error(text);
	if (!error)
		return true;
	const std::string message = detail::describe(*error) + "\n";
	std::fwrite(message.data(), 1, message.size(), stdout);
	std::fflush(stdout);
	return false;
}

} // namespace

namespace interface {

int32_t init(uint32_t level, std::optional<std::string_view> path)
{
	detail::WorkerPool::instance().run([&] { setConfig(level, path); });
	return int32_t(ErrorCode::Success);
}

int32_t write(uint32_t level, std::string_view text, std::string_view file, uint64_t line,
	      std::string_view function)
{
	if (filteredOut(level))
		return int32_t(ErrorCode::Success);
	detail::WorkerPool::instance().run([&] { writeLine(level, text, file, line, function); });
	return int32_t(ErrorCode::Success);
}

} // namespace interface

} // namespace tobrix_logger

using namespace tobrix_logger;

extern "C" int32_t TobrixLogger_Init(uint32_t level, const char *path)
{
	if (path && !checkUtf8(path))
		return int32_t(ErrorCode::Failure);
	return interface::init(level, path ? std::optional<std::string_view>(path) : std::nullopt);
}

extern "C" int32_t TobrixLogger_Write(uint32_t level, const char *text, const char *file, uint64_t line,
				      const char *function)
{
	if (!checkUtf8(text) || !checkUtf8(file) || !checkUtf8(function))
		return int32_t(ErrorCode::Failure);
	return interface::write(level, text, file, line, function);
}
