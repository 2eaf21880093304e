#pragma once

// A thin wrapper of one POSIX socket descriptor: local (file-system path),
// IPv4 and IPv6 sockets of stream or datagram type. Every failing operation
// throws std::runtime_error with a fixed text; nothing is retried except what
// is needed to move a whole buffer.
//
// Every descriptor is close-on-exec, so programs that the plug-ins start do
// not inherit it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace KELCommunicator::socket {

// "socket write failure(len={}, err={})": a write that failed, with the
// system's error number, so a receiver can tell a peer that has gone from
// one that is only slow to read.
class SocketWriteError : public std::runtime_error
{
public:
	SocketWriteError(ssize_t result, int error);

	int error() const noexcept { return _error; }

	// The peer has closed or reset the connection: nothing written will
	// reach it any more, though what it sent before may still be readable.
	bool peerGone() const noexcept;

private:
	int _error;
};

// The byte-stream operations through which a Communicator reads and writes.
class IKELSocket
{
public:
	virtual int write(const std::vector<uint8_t> &data) = 0;
	virtual int write(const void *data, size_t length) = 0;
	virtual int read(void *buffer, size_t length) = 0;
	virtual std::vector<uint8_t> read(size_t length) = 0;
	virtual ~IKELSocket() = default;

	// Writes head and then body as one message, exactly as write() of the
	// two joined would, and returns the joined length. A socket can hand
	// both parts to the system at once and spare the copy that joining
	// costs; this default joins them.
	virtual int write(const void *head, size_t headLength, const void *body, size_t bodyLength);
};

class KELSocket : public IKELSocket
{
public:
	enum class SOCKET_DOMAIN : int {
		LOCAL = 0,	// AF_UNIX
		IPV4 = 1,	// AF_INET; also every value not listed here
		IPV6 = 2,	// AF_INET6
	};

	enum class SOCKET_TYPE : int {
		STREAM = 0,	// SOCK_STREAM; also every value but 1
		DATAGRAM = 1,	// SOCK_DGRAM
	};

	enum class SOCKET_SHUTDOWN_MODE : int {
		READ = 0,	// SHUT_RD
		WRITE = 1,	// SHUT_WR
		BOTH = 2,	// SHUT_RDWR; also every larger value
	};

	// The credentials of the process at the other end of a local connection.
	struct PeerCredentials {
		pid_t pid;
		uid_t uid;
		gid_t gid;
	};

	// A socket without a descriptor.
	KELSocket();
	KELSocket(KELSocket &&other) noexcept;
	KELSocket(const KELSocket &) = delete;
	KELSocket &operator=(const KELSocket &) = delete;
	~KELSocket() override;

	// Takes over the other socket's state, releasing the one held before.
	// Does nothing when given itself.
	KELSocket &operator()(KELSocket &&other) noexcept;

	// Creates the descriptor. Throws "create socket failure({})".
	KELSocket &socket(SOCKET_DOMAIN domain, SOCKET_TYPE type);

	// Local family: binds to the path host, removing any file there first;
	// a path longer than a local address can hold is refused. Other
	// families: binds to the first address the resolver gives for host and
	// service; stream sockets get SO_REUSEADDR, so a server can bind its
	// port again at once after it stopped. host and service must be views of
	// NUL-terminated strings. Throws "bind socket failure({})".
	KELSocket &bind(std::string_view host, std::string_view service);

	// Throws "listen socket failure.".
	KELSocket &listen(int backlog);

	// Local family: connects to the path host. Other families: connects to
	// the first resolved address of the socket's family and type. Throws
	// "connect socket failure.".
	KELSocket &connect(std::string_view host, std::string_view service);

	// Waits for one peer; the new socket has the listening socket's family
	// and type. Throws "accept socket failure.".
	std::shared_ptr<KELSocket> accept();

	// Shuts one or both directions down; failures are ignored. From another
	// thread this wakes a reader blocked in read() (and a blocked accept()).
	KELSocket &shutdown(SOCKET_SHUTDOWN_MODE mode);

	// Closes the descriptor if there is one. Harmless when repeated.
	void close();

	// Writes all length bytes, looping over short sends, with the socket's
	// write mutex held so that whole messages from different threads never
	// interleave. Returns length. Throws "socket write buffer is nullptr" or
	// a SocketWriteError "socket write failure(len={}, err={})" (send
	// result, errno).
	int write(const std::vector<uint8_t> &data) override;
	int write(const void *data, size_t length) override;
	// Both parts in one system call per round, under the same lock.
	int write(const void *head, size_t headLength, const void *body, size_t bodyLength) override;

	// One receive that waits for length bytes, the peer's close or an error;
	// returns the count received (0 when the peer has closed). Throws
	// "socket read buffer is nullptr" or "socket read failure(len={}, err={})".
	int read(void *buffer, size_t length) override;

	// As above into a zero-filled vector of length bytes, which is returned
	// whole: a tail that did not arrive stays zero.
	std::vector<uint8_t> read(size_t length) override;

	// Additions for the receivers:

	// Bounds how long one send may block (zero: no bound, the default). A
	// send that runs out of time fails with "socket write failure(...)"; a
	// receiver uses this so that its last CONTROL STOP cannot hang on a peer
	// that reads nothing. Throws "socket option failure." when it cannot be set.
	KELSocket &setSendTimeout(std::chrono::milliseconds timeout);

	// The credentials of the peer of a connected local stream socket
	// (SO_PEERCRED), or nothing when they are not available.
	std::optional<PeerCredentials> peerCredentials() const;

	// The descriptor, or a negative value when there is none.
	int descriptor() const;

private:
	struct impl;
	explicit KELSocket(std::shared_ptr<impl> state);

	std::shared_ptr<impl> _impl;
};

} // namespace KELCommunicator::socket
