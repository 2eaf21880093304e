/*
 * Helpers for the link tests. They make temporary folders, listen on local stream sockets, launch
 * kel-link-peer (through /bin/sh when its standard output goes to a report file), accept its
 * connection within a time limit, read raw bytes and build expected wire bytes. startPeer ties
 * these together: a fresh folder, a listener at KELsocket.sock inside it, the peer launched with
 * "--local <path>" and the steps, then the accepted socket. The peer has to be launched before
 * acceptWithin, which waits for it to connect. PeerConnection::finish closes the socket and
 * returns the peer's exit status.
 */
#include "TestSupport.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>

namespace kel::test {

namespace {

// Writing to a peer that has gone must fail, not end the test program.
const bool sigpipeIgnored = [] {
	std::signal(SIGPIPE, SIG_IGN);
	return true;
}();

} // namespace

std::filesystem::path makeTempFolder()
{
	// An unset or empty KEL_TEST_TMP_ROOT falls back to the system's temporary directory.
	const char *root = std::getenv("KEL_TEST_TMP_ROOT");
	std::filesystem::path base = root && *root ? std::filesystem::path(root)
						   : std::filesystem::temp_directory_path();
	std::filesystem::create_directories(base);
	std::string pattern = (base / "link-XXXXXX").string();
	// mkdtemp replaces the XXXXXX in the buffer in place, so pattern then names the created
	// folder.
	if (!::mkdtemp(pattern.data()))
		throw std::runtime_error("mkdtemp failed");
	return pattern;
}

std::unique_ptr<KELSocket> listenLocal(const std::string &path)
{
	auto listener = std::make_unique<KELSocket>();
	listener->socket(KELSocket::SOCKET_DOMAIN::LOCAL, KELSocket::SOCKET_TYPE::STREAM)
		.bind(path, "")
		.listen(1);
	return listener;
}

std::shared_ptr<KELSocket> acceptWithin(KELSocket &listener, std::chrono::milliseconds timeout)
{
	// A listening socket becomes readable when a connection is pending. poll returns 0 on time-out
	// and -1 on error, and both throw.
	pollfd entry{ listener.descriptor(), POLLIN, 0 };
	if (::poll(&entry, 1, int(timeout.count())) != 1)
		throw std::runtime_error("no peer connected in time");
	auto socket = listener.accept();
	// A 10-second receive time-out makes reads from a silent peer fail rather than hang.
	timeval limit{ 10, 0 };
	::setsockopt(socket->descriptor(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
	return socket;
}

std::string boundPort(const KELSocket &socket)
{
	sockaddr_storage address{};
	socklen_t length = sizeof(address);
	::getsockname(socket.descriptor(), reinterpret_cast<sockaddr *>(&address), &length);
	// The address family decides which structure holds the port. ntohs turns it into host order.
	if (address.ss_family == AF_INET6)
		return std::to_string(ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port));
	return std::to_string(ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port));
}

std::vector<uint8_t> readUntilEnd(KELSocket &socket)
{
	std::vector<uint8_t> bytes;
	uint8_t buffer[65536];
	for (;;) {
		// Waits for a full buffer, so a short count means the peer closed.
		const int received = socket.read(buffer, sizeof(buffer));
		// Bytes are kept before the size check, so a short final read is not lost.
		bytes.insert(bytes.end(), buffer, buffer + received);
		if (size_t(received) < sizeof(buffer))
			return bytes;
	}
}

int PeerConnection::finish()
{
	// Closes our end first, then waits up to 30 seconds. A wait that gives no status yields -1.
	if (socket)
		socket->close();
	if (!peer)
		return -1;
	const auto status = peer->waitFor(std::chrono::seconds(30));
	return status ? *status : -1;
}

std::optional<kel::platform::ChildProcess> launchPeer(const std::vector<std::string> &arguments,
						      const std::filesystem::path &output)
{
	std::optional<kel::platform::ChildProcess> peer;
	if (output.empty()) {
		peer = kel::platform::ChildProcess::launch(KEL_LINK_PEER_PATH, arguments);
	} else {
		// The shell only redirects the report, then becomes the peer.
		// (output is a folder of ours: it holds no quote.)
		std::vector<std::string> shell = { "-c", "exec \"$0\" \"$@\" > '" + output.string() + "'" };
		shell.push_back(KEL_LINK_PEER_PATH);
		shell.insert(shell.end(), arguments.begin(), arguments.end());
		peer = kel::platform::ChildProcess::launch("/bin/sh", shell);
	}
	if (!peer)
		throw std::runtime_error("cannot start " KEL_LINK_PEER_PATH);
	return peer;
}

std::string readText(const std::filesystem::path &path)
{
	std::ifstream in(path);
	std::stringstream content;
	content << in.rdbuf();
	return content.str();
}

PeerConnection startPeer(const std::vector<std::string> &steps, const std::filesystem::path &output)
{
	PeerConnection connection;
	connection.folder = makeTempFolder();
	const std::string path = (connection.folder / "KELsocket.sock").string();
	connection.listener = listenLocal(path);

	std::vector<std::string> arguments = { "--local", path };
	arguments.insert(arguments.end(), steps.begin(), steps.end());
	// The peer must be started before the accept, which waits for it to connect.
	connection.peer = launchPeer(arguments, output);
	connection.socket = acceptWithin(*connection.listener);
	return connection;
}

// 2 + 8 + 8 = 18 bytes, all little-endian. header(2, 2, 2) gives 02 00, then 02 and seven zeros,
// then 02 and seven zeros.
std::vector<uint8_t> header(uint16_t marker, uint64_t reserved, uint64_t length)
{
	std::vector<uint8_t> bytes;
	append(bytes, marker);
	append(bytes, reserved);
	append(bytes, length);
	return bytes;
}

std::string hex(const std::vector<uint8_t> &bytes)
{
	// Two lowercase digits per byte, high nibble first: 0xd0 gives "d0".
	static const char digits[] = "0123456789abcdef";
	std::string text;
	for (uint8_t byte : bytes) {
		text += digits[byte >> 4];
		text += digits[byte & 15];
	}
	return text;
}

} // namespace kel::test
