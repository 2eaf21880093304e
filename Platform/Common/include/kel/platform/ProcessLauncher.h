#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kel::platform {

// A child process started with posix_spawn. The child inherits no descriptor
// of ours that is close-on-exec, and the environment as it is.
//
// A ChildProcess that is destroyed while its child still runs hands the child
// to a reaper thread, so no zombie is left behind in a long-lived host.
class ChildProcess
{
public:
	enum class Group {
		Inherited,	// stays in our process group
		Own,		// leads a new group that holds whatever it starts
	};

	// Starts path with the given arguments (argv[0] is path). Returns no
	// process when the program cannot be started.
	static std::optional<ChildProcess> launch(const std::string &path,
						  const std::vector<std::string> &arguments,
						  Group group = Group::Inherited);

	ChildProcess(ChildProcess &&other) noexcept;
	ChildProcess &operator=(ChildProcess &&other) noexcept;
	ChildProcess(const ChildProcess &) = delete;
	ChildProcess &operator=(const ChildProcess &) = delete;
	~ChildProcess();

	pid_t pid() const { return pid_; }

	// Waits until the child ends or the time-out runs out. Gives the exit
	// status (0 to 255) of a child that exited, 128 + the signal number of a
	// child that a signal ended, and nothing when the time ran out.
	std::optional<int> waitFor(std::chrono::milliseconds timeout);

	// Sends a signal to a child that has not been reaped yet.
	void signal(int signalNumber);

	// Ends a child that leads its own group together with everything it
	// started: SIGTERM to the group, up to grace for the child to end, then
	// SIGKILL to whatever of the group is left, and the child is reaped. A
	// child in our group is ended alone in the same way.
	void endGroup(std::chrono::milliseconds grace);

private:
	ChildProcess(pid_t pid, Group group) : pid_(pid), group_(group) {}

	// Whether the child ended within the time-out, leaving it unreaped so
	// that its pid, and so its group, cannot be taken by another process.
	bool endsWithin(std::chrono::milliseconds timeout) const;
	void signalGroup(int signalNumber);

	pid_t pid_ = -1;
	Group group_ = Group::Inherited;
};

// Starts a program and forgets it: the child is reaped when it ends.
// Returns false when the program cannot be started.
bool launchDetached(const std::string &path, const std::vector<std::string> &arguments);

} // namespace kel::platform
