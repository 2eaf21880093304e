/*
 * Wraps one IPv4 datagram descriptor for discovery. Open closes any earlier descriptor, then
 * creates a new one and works out the destination. It allows broadcast, sets both buffer sizes,
 * sets a 2-second receive time-out and binds. Any failure closes the descriptor and rethrows.
 * SendTo and Recv use the stored descriptor and destination, Shutdown wakes a waiting receive from
 * another thread, and Close resets every field to its closed state.
 */
#include "PtzUdpSock.h"

#include "kel/platform/Paths.h"

#include <arpa/inet.h>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The broadcast destination; test builds can point it at a responder, and
// never broadcast when they don't: they ask the loopback address instead.
sockaddr_in discoveryDestination()
{
	sockaddr_in destination {};
	destination.sin_family = AF_INET;
	destination.sin_port = htons(PtzUdpSock::kDiscoveryPort);
	// Test builds default to loopback, and other builds to the limited broadcast address.
	inet_pton(AF_INET, kel::platform::isTestBuild() ? "127.0.0.1" : "255.255.255.255",
		  &destination.sin_addr);

	if (auto override = kel::platform::testOverride("KEL_TEST_DISCOVERY_DEST")) {
		const size_t colon = override->rfind(':');
		if (colon == std::string::npos ||
		    inet_pton(AF_INET, override->substr(0, colon).c_str(), &destination.sin_addr) != 1)
			throw std::runtime_error("Invalid discovery destination.");
		const unsigned long port = std::stoul(override->substr(colon + 1));
		if (port > 65535)
			throw std::runtime_error("Invalid discovery destination.");
		destination.sin_port = htons(uint16_t(port));
	}
	return destination;
}

void setOption(int descriptor, int option, const void *value, socklen_t size, const char *failure)
{
	if (setsockopt(descriptor, SOL_SOCKET, option, value, size) != 0)
		throw std::runtime_error(failure);
}

} // namespace

void PtzUdpSock::Open()
{
	Close();
	try {
		// SOCK_CLOEXEC keeps the descriptor out of programs this process later executes.
		descriptor_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		if (descriptor_ < 0)
			throw std::runtime_error("Create Socket Failure.");

		destination_ = discoveryDestination();

		const int on = 1;
		const int bufferSize = int(kBufferSize);
		const timeval timeout { 2, 0 };
		setOption(descriptor_, SO_BROADCAST, &on, sizeof(on), "setsockopt Set SO_BROADCAST Failure1.");
		setOption(descriptor_, SO_RCVBUF, &bufferSize, sizeof(bufferSize),
			  "setsockopt Set SO_BROADCAST Failure2.");
		setOption(descriptor_, SO_SNDBUF, &bufferSize, sizeof(bufferSize),
			  "setsockopt Set SO_BROADCAST Failure3.");
		setOption(descriptor_, SO_RCVTIMEO, &timeout, sizeof(timeout),
			  "setsockopt Set SO_BROADCAST Failure4.");

		local_.sin_family = AF_INET;
		local_.sin_addr.s_addr = htonl(INADDR_ANY);
		// Port 0 lets the system pick a free port, which LocalAddress reports.
		local_.sin_port = 0;
		if (bind(descriptor_, reinterpret_cast<const sockaddr *>(&local_), sizeof(local_)) != 0)
			throw std::runtime_error("setsockopt Set SO_BROADCAST Failure6.");
	} catch (...) {
		// A failed Open leaves IsOpen false.
		Close();
		throw;
	}
}

ssize_t PtzUdpSock::SendTo(const uint8_t *data, size_t count)
{
	return sendto(descriptor_, data, count, 0, reinterpret_cast<const sockaddr *>(&destination_),
		      sizeof(destination_));
}

ssize_t PtzUdpSock::Recv(uint8_t *buffer, size_t count)
{
	// Larger requests are refused before recv is called.
	if (count > kBufferSize)
		throw std::runtime_error("Buffer Overrun");
	const ssize_t received = recv(descriptor_, buffer, count, 0);
	if (received > 0)
		return received;
	// recv returns 0 once the socket has been shut down. That is how Shutdown reaches the receive
	// loop, as a throw.
	if (received == 0)
		throw std::runtime_error("Socket closed.");
	// The receive time-out shows up as EAGAIN or EWOULDBLOCK, and a signal as EINTR. All three
	// report -2, so the caller just tries again.
	if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
		return -2;
	throw std::runtime_error("Recv From Socket Failure.");
}

void PtzUdpSock::Shutdown()
{
	// An unconnected datagram socket answers ENOTCONN, yet the waiting
	// receive returns all the same.
	if (descriptor_ >= 0)
		shutdown(descriptor_, SHUT_RDWR);
}

void PtzUdpSock::Close()
{
	if (descriptor_ >= 0)
		close(descriptor_);
	descriptor_ = -1;
	// The addresses are cleared with the descriptor, so a reopen resolves the destination afresh.
	destination_ = {};
	local_ = {};
}

sockaddr_in PtzUdpSock::LocalAddress() const
{
	sockaddr_in address {};
	socklen_t size = sizeof(address);
	// Without a descriptor the zeroed address is returned as it is.
	if (descriptor_ >= 0)
		getsockname(descriptor_, reinterpret_cast<sockaddr *>(&address), &size);
	return address;
}
