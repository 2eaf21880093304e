// kel-camera: a stand-in network camera serving "command/inquiry.cgi" and
// "analytics/inquiry.cgi" on 127.0.0.1 from a profile.
//
//   kel-camera --profile NAME|PATH [--port N] [--log FILE]
//              [--set group.Key=Value] [--unset group.Key] [--drop-group group]
//              [--delay all=MS|group=MS] [--mode group=answer|silent|close|status:NNN]
//              [--body group=TEXT] [--auth none|basic|digest] [--user U] [--password P]
//              [--charset-utf8 true|false] [--digest-algorithm MD5|MD5-sess]
//              [--userhash true|false] [--overrides FILE] [--hold-until N]
//
// --hold-until N holds every inquiry answer back until N inquiries have
// arrived (at most 20 seconds after the first), so a test can tell a client
// that asks at once from one that asks one after another.
//
// User and password are UTF-8. With --charset-utf8 the challenge carries
// charset="UTF-8" (RFC 7617, RFC 7616), and a Digest answer must then give a
// user name that is not plain ASCII as username*; --userhash offers RFC 7616
// user name hashing.
//
// FILE, when given, holds a JSON array of further options and values; it is
// read again for every request, so a test can change the camera's answers
// without starting another camera.
//
// Prints the port it listens on as the first line of standard output. A
// profile NAME without a slash is looked up in camera-profiles/ next to the
// program. Ends at once on SIGTERM or SIGINT, and when its parent ends.

#include "AnswerGate.h"
#include "CameraAuth.h"
#include "CameraProfile.h"
#include "RequestLog.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace {

int socketPort(int fd, bool peer)
{
	sockaddr_storage address{};
	socklen_t length = sizeof(address);
	int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length)
		      : getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
	if (rc != 0)
		return -1;
	if (address.ss_family == AF_INET)
		return ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
	if (address.ss_family == AF_INET6)
		return ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);
	return -1;
}

// Drops the connection a request came on, without any answer. The HTTP
// library does not hand out its socket, so it is found by its two ports.
void dropConnection(const httplib::Request &req)
{
	for (int fd = 3; fd < 4096; ++fd) {
		if (socketPort(fd, false) == req.local_port && socketPort(fd, true) == req.remote_port) {
			shutdown(fd, SHUT_RDWR);
			return;
		}
	}
}

std::string profilePath(const std::string &name)
{
	if (name.find('/') != std::string::npos)
		return name;
	std::error_code error;
	auto self = std::filesystem::read_symlink("/proc/self/exe", error);
	return (self.parent_path() / "camera-profiles" / name).string() +
	       (name.size() > 5 && name.ends_with(".json") ? "" : ".json");
}

void applyOverrides(CameraProfile &profile, const std::string &path)
{
	std::ifstream in(path);
	if (!in)
		return; // no overrides yet
	const nlohmann::json list = nlohmann::json::parse(in);
	for (size_t i = 0; i + 1 < list.size(); i += 2) {
		const std::string option = list[i].get<std::string>();
		const std::string value = list[i + 1].get<std::string>();
		if (!profile.apply(option, value))
			throw std::runtime_error("cannot use " + option + " " + value);
	}
}

int usage(const char *message)
{
	std::cerr << "kel-camera: " << message << "\n";
	return 2;
}

} // namespace

int main(int argc, char **argv)
{
	// End with the test that started us.
	prctl(PR_SET_PDEATHSIG, SIGTERM);

	sigset_t stopSignals;
	sigemptyset(&stopSignals);
	sigaddset(&stopSignals, SIGTERM);
	sigaddset(&stopSignals, SIGINT);
	pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
	std::signal(SIGPIPE, SIG_IGN);

	std::string profileName, logPath, overridesPath;
	int port = 0;
	int holdUntil = 0;
	std::vector<std::pair<std::string, std::string>> options;
	for (int i = 1; i < argc; ++i) {
		const std::string option = argv[i];
		if (i + 1 >= argc)
			return usage(("missing value for " + option).c_str());
		const std::string value = argv[++i];
		if (option == "--profile")
			profileName = value;
		else if (option == "--port")
			port = std::stoi(value);
		else if (option == "--log")
			logPath = value;
		else if (option == "--overrides")
			overridesPath = value;
		else if (option == "--hold-until")
			holdUntil = std::stoi(value);
		else
			options.emplace_back(option, value);
	}
	if (profileName.empty())
		return usage("--profile is required");

	CameraProfile baseProfile;
	try {
		baseProfile = CameraProfile::load(profilePath(profileName));
		for (const auto &[option, value] : options)
			if (!baseProfile.apply(option, value))
				return usage(("cannot use " + option + " " + value).c_str());
	} catch (const std::exception &error) {
		return usage(error.what());
	}
	// The profile in force for one request: the base one and the overrides.
	auto currentProfile = [&] {
		CameraProfile profile = baseProfile;
		if (!overridesPath.empty()) {
			try {
				applyOverrides(profile, overridesPath);
			} catch (const std::exception &error) {
				std::cerr << "kel-camera: overrides: " << error.what() << "\n";
			}
		}
		return profile;
	};

	RequestLog log(logPath);
	CameraAuth auth;
	AnswerGate gate(holdUntil, std::chrono::seconds(20));
	httplib::Server server;
	server.new_task_queue = [] { return new httplib::ThreadPool(32); };
	// Headers and body go out in separate writes; without this, delayed
	// acknowledgements hold every answer for tens of milliseconds.
	server.set_tcp_nodelay(true);

	server.Get(R"(/(command|analytics)/inquiry\.cgi)", [&](const httplib::Request &req,
								  httplib::Response &res) {
		const CameraProfile profile = currentProfile();
		RequestLog::Entry entry;
		entry.path = req.path;
		entry.query = req.target.find('?') == std::string::npos
				      ? std::string()
				      : req.target.substr(req.target.find('?') + 1);
		entry.group = req.get_param_value("inqjs");
		entry.referer = req.get_header_value("Referer");
		entry.authorization = CameraAuth::loggable(req.get_header_value("Authorization"));
		entry.remotePort = req.remote_port;
		entry.event = "arrive";
		log.write(entry);

		auto answer = [&](int status, const std::string &body) {
			res.status = status;
			res.set_content(body, "text/plain");
			entry.event = "answer";
			entry.status = status;
			log.write(entry);
		};

		if (!auth.accepts(profile, req.get_header_value("Authorization"), req.method, req.target)) {
			res.set_header("WWW-Authenticate", auth.challenge(profile));
			answer(401, "Unauthorized");
			return;
		}

		auto group = profile.groups.find(entry.group);
		auto path = pathOfGroup(entry.group);
		if (group == profile.groups.end() || !path || req.path != "/" + *path) {
			answer(404, "Not Found");
			return;
		}
		const GroupBehaviour &behaviour = group->second;
		gate.arriveAndWait();
		std::this_thread::sleep_for(std::chrono::milliseconds(profile.delayMs + behaviour.delayMs));

		switch (behaviour.mode) {
		case GroupBehaviour::Mode::Silent:
			std::this_thread::sleep_for(std::chrono::seconds(60));
			[[fallthrough]];
		case GroupBehaviour::Mode::Close:
			dropConnection(req);
			entry.event = "close";
			log.write(entry);
			return;
		case GroupBehaviour::Mode::Status:
			answer(behaviour.status,
			       behaviour.body.empty() ? answerBody(profile, behaviour) : behaviour.body);
			return;
		case GroupBehaviour::Mode::Answer:
			answer(200, answerBody(profile, behaviour));
			return;
		}
	});

	// A stop request ends the process at once: every log line is already
	// written, and answers still being delayed do not matter any more.
	std::thread signalWaiter([&] {
		int signal = 0;
		sigwait(&stopSignals, &signal);
		_exit(0);
	});
	signalWaiter.detach();

	const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
				    : (server.bind_to_port("127.0.0.1", port) ? port : -1);
	if (bound < 0)
		return usage("cannot listen on 127.0.0.1");
	std::printf("%d\n", bound);
	std::fflush(stdout);

	server.listen_after_bind();
	return 0;
}
