// kel-discovery-responder: a stand-in for the discovery responders of the
// cameras on a network. It listens on 127.0.0.1 and answers every datagram
// with the scripted replies, sent back to the sender in the order given.
//
//   kel-discovery-responder [--port N] [--port-file FILE] [--requests FILE]
//                           [--lifetime-ms N] REPLY...
//
// --port 0 (the default) lets the system choose; the chosen port is printed
// as "PORT n" and written to the port file. Each received datagram is
// appended to the requests file as one line of hex. The program ends after
// its lifetime (20 s by default) or on SIGTERM.
#include "ReplyScript.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t gStop = 0;

void onSignal(int)
{
	gStop = 1;
}

int usage(const char *program)
{
	std::fprintf(stderr,
		     "usage: %s [--port N] [--port-file FILE] [--requests FILE] [--lifetime-ms N] REPLY...\n"
		     "  REPLY: camera:KEY=VALUE;...  cameras:N  raw:HEX\n",
		     program);
	return 2;
}

void recordRequest(const std::string &path, const unsigned char *data, size_t size)
{
	if (path.empty())
		return;
	std::string line;
	char hex[3];
	for (size_t i = 0; i < size; ++i) {
		std::snprintf(hex, sizeof(hex), "%02x", data[i]);
		line += hex;
	}
	std::ofstream(path, std::ios::app) << line << '\n';
}

} // namespace

int main(int argc, char **argv)
{
	unsigned long port = 0;
	long lifetimeMs = 20000;
	std::string portFile, requestsFile;
	std::vector<Datagram> replies;

	for (int i = 1; i < argc; ++i) {
		const std::string argument = argv[i];
		auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
		if (argument == "--port") {
			const char *v = value();
			if (!v || (port = std::strtoul(v, nullptr, 10)) > 65535)
				return usage(argv[0]);
		} else if (argument == "--port-file") {
			const char *v = value();
			if (!v)
				return usage(argv[0]);
			portFile = v;
		} else if (argument == "--requests") {
			const char *v = value();
			if (!v)
				return usage(argv[0]);
			requestsFile = v;
		} else if (argument == "--lifetime-ms") {
			const char *v = value();
			if (!v || (lifetimeMs = std::strtol(v, nullptr, 10)) <= 0)
				return usage(argv[0]);
		} else {
			auto parsed = parseReply(argument);
			if (!parsed) {
				std::fprintf(stderr, "cannot read reply: %s\n", argument.c_str());
				return usage(argv[0]);
			}
			replies.insert(replies.end(), parsed->begin(), parsed->end());
		}
	}

	std::signal(SIGTERM, onSignal);
	std::signal(SIGINT, onSignal);

	const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	if (fd < 0) {
		std::perror("socket");
		return 1;
	}
	sockaddr_in address {};
	address.sin_family = AF_INET;
	address.sin_port = htons(uint16_t(port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
		std::perror("bind");
		return 1;
	}
	socklen_t size = sizeof(address);
	getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
	const unsigned chosen = ntohs(address.sin_port);
	std::printf("PORT %u\n", chosen);
	std::fflush(stdout);
	if (!portFile.empty()) {
		// Written whole under another name first, so a reader never sees half.
		const std::string partial = portFile + ".part";
		std::ofstream(partial) << chosen << '\n';
		std::rename(partial.c_str(), portFile.c_str());
	}

	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs);
	std::vector<unsigned char> buffer(65536);
	while (!gStop) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			end - std::chrono::steady_clock::now());
		if (left.count() <= 0)
			break;
		pollfd entry { fd, POLLIN, 0 };
		const int ready = poll(&entry, 1, int(std::min<long>(left.count(), 200)));
		if (ready <= 0)
			continue;

		sockaddr_in sender {};
		socklen_t senderSize = sizeof(sender);
		const ssize_t received = recvfrom(fd, buffer.data(), buffer.size(), 0,
						  reinterpret_cast<sockaddr *>(&sender), &senderSize);
		if (received < 0)
			continue;
		recordRequest(requestsFile, buffer.data(), size_t(received));
		for (const Datagram &reply : replies) {
			if (sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&sender),
				   senderSize) < 0)
				std::fprintf(stderr, "sendto: %s\n", std::strerror(errno));
		}
	}
	close(fd);
	return 0;
}
