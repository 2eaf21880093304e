#pragma once

// For probes running in a private keyring session: a keyring daemon of their
// own, unlocked with the session's password file, that they can end.

#include "kel/platform/ProcessLauncher.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

class KeyringDaemon
{
public:
	// Starts the daemon and waits (at most 20 s) until the secret service
	// is on the bus. Check running() afterwards.
	explicit KeyringDaemon(const std::string &passwordFile)
	{
		daemon_ = kel::platform::ChildProcess::launch("/bin/sh",
			{ "-c",
			  "exec gnome-keyring-daemon --foreground --unlock --components=secrets < \"$0\" > /dev/null",
			  passwordFile });
		if (!daemon_)
			return;
		auto wait = kel::platform::ChildProcess::launch("/usr/bin/gdbus",
			{ "wait", "--session", "--timeout", "10", "org.freedesktop.secrets" });
		running_ = wait && wait->waitFor(std::chrono::seconds(60)) == 0;
		if (!running_)
			std::fprintf(stderr, "probe: the secret service did not appear\n");
	}
	~KeyringDaemon() { stop(); }
	KeyringDaemon(const KeyringDaemon &) = delete;
	KeyringDaemon &operator=(const KeyringDaemon &) = delete;

	bool running() const { return running_; }

	// Ends the daemon; true once it has gone.
	bool stop()
	{
		if (!daemon_)
			return true;
		daemon_->signal(SIGTERM);
		bool ended = daemon_->waitFor(std::chrono::seconds(10)).has_value();
		if (!ended) {
			daemon_->signal(SIGKILL);
			daemon_->waitFor(std::chrono::seconds(5));
		}
		daemon_.reset();
		running_ = false;
		return ended;
	}

private:
	std::optional<kel::platform::ChildProcess> daemon_;
	bool running_ = false;
};
