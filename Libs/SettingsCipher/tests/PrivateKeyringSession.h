#pragma once

// For tests that need a keyring they can take away: runs a probe program in
// a session bus of its own that starts no service on demand. The probe gets
// the path of a password file as its first argument and starts the keyring
// daemon itself (KeyringDaemon.h).

#include "kel/platform/ProcessLauncher.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

inline constexpr const char *kPrivateBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=@DIR@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// The probe's exit status, or nothing when it could not run or did not end
// within a minute. Its home folder is a fresh one in the system's temporary
// folder, handed over as HOME: the keyring daemon's socket lives below it,
// and a build tree's path can be too long for a socket address.
inline std::optional<int> runInPrivateKeyringSession(const std::string &probe,
						     const std::vector<std::string> &arguments = {})
{
	std::string pattern = (std::filesystem::temp_directory_path() / "kel-keyring.XXXXXX").string();
	if (!mkdtemp(pattern.data()))
		return std::nullopt;
	const std::filesystem::path dir(pattern);
	const std::filesystem::path run = dir / "run";
	if (mkdir(run.c_str(), 0700) != 0)
		return std::nullopt;

	std::string config = kPrivateBusConfig;
	config.replace(config.find("@DIR@"), 5, dir.string());
	std::ofstream(dir / "bus.conf") << config;
	std::ofstream(dir / "password") << "kel-probe\n";

	std::vector<std::string> command {
		"HOME=" + dir.string(),
		"XDG_RUNTIME_DIR=" + run.string(),
		"XDG_DATA_HOME=" + (dir / "data").string(),
		"XDG_CONFIG_HOME=" + (dir / "config").string(),
		"KEL_TEST_HOME=" + dir.string(),
		"dbus-run-session", "--config-file=" + (dir / "bus.conf").string(), "--",
		probe, (dir / "password").string(),
	};
	command.insert(command.end(), arguments.begin(), arguments.end());
	auto process = kel::platform::ChildProcess::launch("/usr/bin/env", command);
	if (!process)
		return std::nullopt;
	auto status = process->waitFor(std::chrono::seconds(60));
	if (!status) {
		process->signal(SIGKILL);
		process->waitFor(std::chrono::seconds(5));
	}

	std::error_code ec;
	std::filesystem::remove_all(dir, ec);
	return status;
}
