#pragma once

// For tests: runs kel-discovery-responder as a separate process on a port
// the system chooses, and reads back what it was sent.

#include "kel/platform/Paths.h"
#include "kel/platform/ProcessLauncher.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

class DiscoveryResponderProcess
{
public:
	// Starts the responder with the given reply arguments and waits (at most
	// 10 s) until it has told its port. Check running() afterwards.
	explicit DiscoveryResponderProcess(const std::vector<std::string> &replies)
	{
		std::string dir = kel::platform::tempPath("responder.XXXXXX");
		if (!mkdtemp(dir.data()))
			return;
		dir_ = dir;
		const std::string portFile = dir_ + "/port";
		requestsFile_ = dir_ + "/requests";

		std::vector<std::string> arguments { "--port-file", portFile, "--requests", requestsFile_,
						     "--lifetime-ms", "60000" };
		arguments.insert(arguments.end(), replies.begin(), replies.end());
		process_ = kel::platform::ChildProcess::launch(KEL_DISCOVERY_RESPONDER, arguments);
		if (!process_)
			return;

		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (std::chrono::steady_clock::now() < deadline) {
			std::ifstream in(portFile);
			unsigned port = 0;
			if (in >> port) {
				port_ = uint16_t(port);
				return;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	}

	~DiscoveryResponderProcess()
	{
		if (process_) {
			process_->signal(SIGTERM);
			if (!process_->waitFor(std::chrono::seconds(5)))
				process_->signal(SIGKILL);
		}
	}

	DiscoveryResponderProcess(const DiscoveryResponderProcess &) = delete;
	DiscoveryResponderProcess &operator=(const DiscoveryResponderProcess &) = delete;

	bool running() const { return process_.has_value() && port_ != 0; }
	uint16_t port() const { return port_; }

	// "127.0.0.1:port", the destination for the discovery socket.
	std::string destination() const { return "127.0.0.1:" + std::to_string(port_); }

	// Every datagram received so far, one hex text each.
	std::vector<std::string> requests() const
	{
		std::vector<std::string> lines;
		std::ifstream in(requestsFile_);
		for (std::string line; std::getline(in, line);)
			lines.push_back(line);
		return lines;
	}

private:
	std::optional<kel::platform::ChildProcess> process_;
	std::string dir_;
	std::string requestsFile_;
	uint16_t port_ = 0;
};
