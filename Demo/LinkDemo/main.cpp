// kel-link-demo: listens on a local link socket in a fresh temporary folder,
// starts the stand-in peer, prints every message that arrives, answers each
// one of kind NOTIFICATION or above with an ACK, and ends when the peer has
// finished (a few seconds).

#include <KELCommunicator/Communicator.h>
#include <KELCommunicator/KELSocket.h>
#include <kel/platform/Paths.h>
#include <kel/platform/ProcessLauncher.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <stdlib.h>

using namespace std::chrono_literals;
using namespace KELCommunicator;
using protocol::MARKER;
using socket::KELSocket;

namespace {

// Looks up a marker's printed name by its numeric value, in the same order as the handler table in
// Communicator::Parse. Any value at or past kMarkerCount prints as "invalid".
const char *markerName(MARKER marker)
{
	static constexpr std::array<const char *, protocol::kMarkerCount> names = {
		"ACK", "NACK", "NOTIFICATION", "CONTROL", "IMAGE", "AUDIO", "REQ", "RESP",
	};
	const auto index = uint16_t(marker);
	return index < names.size() ? names[index] : "invalid";
}

uint16_t codeOf(const std::vector<uint8_t> &body)
{
	// Takes the first two body bytes in host byte order; a body shorter than two bytes gives 0.
	uint16_t code = 0;
	if (body.size() >= sizeof(code))
		std::memcpy(&code, body.data(), sizeof(code));
	return code;
}

void printMessage(MARKER marker, const std::vector<uint8_t> &body)
{
	std::printf("received %-12s %8zu body bytes", markerName(marker), body.size());
	switch (marker) {
	case MARKER::NOTIFICATION:
	case MARKER::CONTROL:
	case MARKER::REQ:
	case MARKER::RESP:
		std::printf("  code %u", codeOf(body));
		break;
	case MARKER::IMAGE:
		// Only a body long enough to hold the image information is decoded, so a short IMAGE body
		// prints just its size.
		if (body.size() >= sizeof(protocol::KEL_IMAGE_INFO)) {
			protocol::KEL_IMAGE_INFO info;
			std::memcpy(&info, body.data(), sizeof(info));
			std::printf("  %dx%d frame %lld", info.width, info.height,
				    static_cast<long long>(info.frame));
		}
		break;
	default:
		break;
	}
	std::printf("\n");
}

bool waitReadable(int descriptor, std::chrono::milliseconds timeout)
{
	pollfd entry{ descriptor, POLLIN, 0 };
	// poll gives 1 when the listener has a connection waiting; 0 on timeout and -1 on error both
	// read as false.
	return ::poll(&entry, 1, int(timeout.count())) == 1;
}

std::vector<std::string> peerScript(const std::string &socketPath)
{
	std::vector<std::string> script = { "--local", socketPath, "notification", "1", "req", "5",
					    "req-data", "6", "8", "resp", "6", "8" };
	// Ten full-size frames and audio blocks, a fifth of a second apart.
	for (int frame = 1; frame <= 10; frame++) {
		for (const char *word : { "image", "1920", "1080" })
			script.push_back(word);
		script.push_back(std::to_string(frame));
		// The pixel byte count of one frame: 1920 x 1080 x 3 / 2 = 3110400.
		script.push_back(std::to_string(1920 * 1080 * 3 / 2));
		for (const char *word : { "audio", "1920", "sleep", "200" })
			script.push_back(word);
	}
	// Read as one message per word group, the script sends 24 messages of kind NOTIFICATION or
	// above (everything except the nack), the same count the demo acks.
	for (const char *word : { "nack", "wait-acks", "24" })
		script.push_back(word);
	return script;
}

} // namespace

int main()
{
	// A write to a peer that has gone then fails with an error the code can catch, instead of the
	// signal ending the process.
	std::signal(SIGPIPE, SIG_IGN);

	std::string folder = kel::platform::tempPath("KEL_XXXXXX");
	// mkdtemp replaces the trailing X's in place, so the string must be writable and must end in
	// them.
	if (!::mkdtemp(folder.data())) {
		std::perror("kel-link-demo: mkdtemp");
		return 1;
	}
	const std::string socketPath = folder + "/KELsocket.sock";

	int status = 0;
	try {
		KELSocket listener;
		listener.socket(KELSocket::SOCKET_DOMAIN::LOCAL, KELSocket::SOCKET_TYPE::STREAM)
			.bind(socketPath, "")
			.listen(1);
		std::printf("listening on %s\n", socketPath.c_str());

		auto peer = kel::platform::ChildProcess::launch(KEL_LINK_PEER_PATH, peerScript(socketPath));
		if (!peer)
			throw std::runtime_error("cannot start " KEL_LINK_PEER_PATH);
		// Bounds the wait for the peer, so a peer that never connects ends the demo instead of
		// leaving accept blocked.
		if (!waitReadable(listener.descriptor(), 5s))
			throw std::runtime_error("the peer did not connect");

		std::shared_ptr<KELSocket> connection = listener.accept();
		// The video limit lets full-size IMAGE bodies pass ReadData's length check.
		Communicator link(connection, Communicator::kVideoMaxBodyLength);
		CommunicatorCallback ignore;
		unsigned acks = 0;
		try {
			// The loop has no normal exit: it ends when ReadData or Parse throws, which is how a
			// closed peer is noticed.
			for (;;) {
				auto [marker, body] = link.ReadData();
				printMessage(marker, body);
				(ignore.*Communicator::Parse(marker))(body);
				if (uint16_t(marker) >= uint16_t(MARKER::NOTIFICATION)) {
					link.SendAck();
					acks++;
				}
				std::fflush(stdout);
			}
		} catch (const std::exception &error) {
			std::printf("link ended: %s\n", error.what());
		}
		std::printf("acks sent: %u\n", acks);
		std::fflush(stdout);
		connection->close();

		// An empty result means the peer did not end within five seconds; that or a nonzero exit
		// code fails the demo.
		const auto exit = peer->waitFor(5s);
		if (!exit || *exit != 0) {
			std::printf("the peer did not finish cleanly\n");
			status = 1;
		}
	} catch (const std::exception &error) {
		std::fprintf(stderr, "kel-link-demo: %s\n", error.what());
		status = 1;
	}

	std::error_code ignored;
	// The error_code form keeps a failed cleanup from throwing on the way out.
	std::filesystem::remove_all(folder, ignored);
	return status;
}
