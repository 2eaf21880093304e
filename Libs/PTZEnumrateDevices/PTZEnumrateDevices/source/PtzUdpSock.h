#pragma once

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <sys/types.h>

// The discovery socket: IPv4 datagrams, broadcast allowed, bound to any
// address on a port the system chooses, with a 2-second receive time-out.
class PtzUdpSock
{
public:
	static constexpr size_t kBufferSize = 204800;
	static constexpr uint16_t kDiscoveryPort = 52380;

	PtzUdpSock() = default;
	PtzUdpSock(const PtzUdpSock &) = delete;
	PtzUdpSock &operator=(const PtzUdpSock &) = delete;
	~PtzUdpSock() { Close(); }

	// Creates, configures and binds the socket; throws std::runtime_error.
	void Open();

	// One send to the destination; the system call's result.
	ssize_t SendTo(const uint8_t *data, size_t count);

	// One receive: the byte count, or -2 when the time-out expired. Throws
	// when the socket is closed or the receive fails.
	ssize_t Recv(uint8_t *buffer, size_t count);

	// Wakes a receive that is waiting, from another thread.
	void Shutdown();

	void Close();

	bool IsOpen() const { return descriptor_ >= 0; }

	// The bound local address (tests look at the port).
	sockaddr_in LocalAddress() const;

private:
	int descriptor_ = -1;
	sockaddr_in destination_ {};
	sockaddr_in local_ {};
};
