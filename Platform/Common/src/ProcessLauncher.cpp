/*
 * Starts programs with posix_spawn and tracks each child through a move-only ChildProcess that
 * owns its pid. A pid of -1 marks a handle that no longer owns a child, because it was moved from
 * or its child was reaped, and every method checks for it first. A child still owned at
 * destruction or reassignment goes to a detached thread that waits for it. endGroup signals,
 * watches for the exit without reaping, signals again and only then reaps, so the group id stays
 * valid throughout.
 */
#include "kel/platform/ProcessLauncher.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace kel::platform {

namespace {

// exit(3) gives 3 and SIGKILL (9) gives 137; any other status gives -1.
int statusOf(int waitStatus)
{
	if (WIFEXITED(waitStatus))
		return WEXITSTATUS(waitStatus);
	if (WIFSIGNALED(waitStatus))
		return 128 + WTERMSIG(waitStatus);
	return -1;
}

void reapInBackground(pid_t pid)
{
	// waitpid is retried only on EINTR; the thread ends once the child is reaped or waitpid fails
	// otherwise.
	std::thread([pid] {
		int status = 0;
		while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
		}
	}).detach();
}

pid_t spawn(const std::string &path, const std::vector<std::string> &arguments,
	    ChildProcess::Group group = ChildProcess::Group::Inherited)
{
	std::vector<char *> argv;
	// Room for path as argv[0], the arguments and the terminating null.
	argv.reserve(arguments.size() + 2);
	argv.push_back(const_cast<char *>(path.c_str()));
	for (const auto &argument : arguments)
		argv.push_back(const_cast<char *>(argument.c_str()));
	argv.push_back(nullptr);

	// The child starts with default signal handling, whatever the host ignores.
	posix_spawnattr_t attributes;
	posix_spawnattr_init(&attributes);
	sigset_t defaults;
	sigemptyset(&defaults);
	sigaddset(&defaults, SIGPIPE);
	posix_spawnattr_setsigdefault(&attributes, &defaults);
	short flags = POSIX_SPAWN_SETSIGDEF;
	if (group == ChildProcess::Group::Own) {
		// Process group 0 makes the child lead a new group whose id is its pid, which lets
		// signalGroup reach the group through -pid.
		posix_spawnattr_setpgroup(&attributes, 0);
		flags |= POSIX_SPAWN_SETPGROUP;
	}
	posix_spawnattr_setflags(&attributes, flags);

	pid_t pid = -1;
	// posix_spawn reports failure through its return value rather than errno; any failure becomes
	// -1.
	int error = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv.data(), environ);
	posix_spawnattr_destroy(&attributes);
	return error == 0 ? pid : -1;
}

} // namespace

std::optional<ChildProcess> ChildProcess::launch(const std::string &path,
						 const std::vector<std::string> &arguments, Group group)
{
	pid_t pid = spawn(path, arguments, group);
	if (pid < 0)
		return std::nullopt;
	return ChildProcess(pid, group);
}

ChildProcess::ChildProcess(ChildProcess &&other) noexcept
	: pid_(other.pid_), group_(other.group_)
{
	other.pid_ = -1;
}

ChildProcess &ChildProcess::operator=(ChildProcess &&other) noexcept
{
	// The self-move check keeps the handle from passing its own child to the reaper.
	if (this != &other) {
		if (pid_ > 0)
			reapInBackground(pid_);
		pid_ = other.pid_;
		group_ = other.group_;
		other.pid_ = -1;
	}
	return *this;
}

ChildProcess::~ChildProcess()
{
	if (pid_ > 0)
		reapInBackground(pid_);
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds timeout)
{
	if (pid_ <= 0)
		return std::nullopt;

	const auto deadline = std::chrono::steady_clock::now() + timeout;
	for (;;) {
		int status = 0;
		// Polls every 5 ms; a result of 0 means the child is still running.
		pid_t done = ::waitpid(pid_, &status, WNOHANG);
		if (done == pid_) {
			pid_ = -1;
			return statusOf(status);
		}
		// Any failure other than EINTR, such as a child already reaped elsewhere, gives up
		// ownership.
		if (done < 0 && errno != EINTR) {
			pid_ = -1;
			return std::nullopt;
		}
		if (std::chrono::steady_clock::now() >= deadline)
			return std::nullopt;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

void ChildProcess::signal(int signalNumber)
{
	if (pid_ > 0)
		::kill(pid_, signalNumber);
}

bool ChildProcess::endsWithin(std::chrono::milliseconds timeout) const
{
	const auto deadline = std::chrono::steady_clock::now() + timeout;
	for (;;) {
		siginfo_t info{};
		// WNOWAIT sees the exit without reaping, so the zombie keeps the pid. A failure other than
		// EINTR counts as ended.
		if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
			if (info.si_pid == pid_)
				return true;
		} else if (errno != EINTR) {
			return true;
		}
		if (std::chrono::steady_clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

void ChildProcess::signalGroup(int signalNumber)
{
	if (pid_ <= 0)
		return;
	if (group_ == Group::Own)
		::kill(-pid_, signalNumber);
	else
		::kill(pid_, signalNumber);
}

void ChildProcess::endGroup(std::chrono::milliseconds grace)
{
	if (pid_ <= 0)
		return;
	signalGroup(SIGTERM);
	// The result is ignored: SIGKILL follows either way and reaches anything still left in the
	// group.
	endsWithin(grace);
	// The child is not reaped yet, so its group id still names its group.
	signalGroup(SIGKILL);
	// If 5 s pass without a reap, the pid stays owned and the destructor's reaper thread takes it.
	waitFor(std::chrono::seconds(5));
}

bool launchDetached(const std::string &path, const std::vector<std::string> &arguments)
{
	pid_t pid = spawn(path, arguments);
	if (pid < 0)
		return false;
	reapInBackground(pid);
	return true;
}

} // namespace kel::platform
