#pragma once

#include <KELCommunicator/KELSocket.h>
#include <kel/platform/ProcessLauncher.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kel::test {

using KELCommunicator::socket::KELSocket;

// A fresh folder under the test's temporary root.
std::filesystem::path makeTempFolder();

// A local stream socket listening at path.
std::unique_ptr<KELSocket> listenLocal(const std::string &path);

// Accepts one peer, failing the test instead of hanging when none comes.
// Reads on the accepted socket give up after a few seconds for the same reason.
std::shared_ptr<KELSocket> acceptWithin(KELSocket &listener,
					std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A connected pair of local stream sockets: (client, accepted).
struct LocalPair {
	std::filesystem::path folder = makeTempFolder();
	std::unique_ptr<KELSocket> listener = listenLocal((folder / "s.sock").string());
	std::shared_ptr<KELSocket> client = std::make_shared<KELSocket>();
	std::shared_ptr<KELSocket> server;

	LocalPair()
	{
		client->socket(KELSocket::SOCKET_DOMAIN::LOCAL, KELSocket::SOCKET_TYPE::STREAM)
			.connect((folder / "s.sock").string(), "");
		server = acceptWithin(*listener);
	}
};

// The port a bound IP socket got.
std::string boundPort(const KELSocket &socket);

// Reads raw bytes until the peer closes.
std::vector<uint8_t> readUntilEnd(KELSocket &socket);

// A local listener in a fresh folder with the stand-in peer connected to it.
struct PeerConnection {
	std::filesystem::path folder;
	std::unique_ptr<KELSocket> listener;
	std::optional<kel::platform::ChildProcess> peer;
	std::shared_ptr<KELSocket> socket;

	// The peer's exit status (-1 when it did not end in time).
	int finish();
};

// Starts kel-link-peer with "--local <socket>" and the given steps. Its
// report goes to the file output when one is given.
PeerConnection startPeer(const std::vector<std::string> &steps,
			 const std::filesystem::path &output = {});

// Starts kel-link-peer with the given arguments, its report going to output
// when one is given.
std::optional<kel::platform::ChildProcess> launchPeer(const std::vector<std::string> &arguments,
						      const std::filesystem::path &output = {});

std::string readText(const std::filesystem::path &path);

// Bytes of a little-endian number.
template<typename T>
void append(std::vector<uint8_t> &bytes, T value)
{
	for (size_t i = 0; i < sizeof(T); i++)
		bytes.push_back(uint8_t(uint64_t(value) >> (8 * i)));
}

// An 18-byte header as the wire carries it.
std::vector<uint8_t> header(uint16_t marker, uint64_t reserved, uint64_t length);

std::string hex(const std::vector<uint8_t> &bytes);

} // namespace kel::test
