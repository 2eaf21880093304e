/*
 * Wraps a POSIX socket descriptor in a shared impl holding the descriptor, the family, the type
 * and a write lock. Setup calls return the object so they can be chained. socket() must run first,
 * because bind and connect use the family it records to choose between a local path and
 * getaddrinfo; after it come bind and listen, or connect. accept returns a new KELSocket with its
 * own impl. Writes take the lock and loop until every byte is sent. Failures throw
 * std::runtime_error, or SocketWriteError for a failed send, which can tell whether the peer went
 * away.
 */
#include "KELCommunicator/KELSocket.h"

#include "Trace.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fmt/format.h>
#include <mutex>
#include <netdb.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace KELCommunicator::socket {

using detail::traceEnter;
using detail::traceExit;

SocketWriteError::SocketWriteError(ssize_t result, int error)
	: std::runtime_error(fmt::format("socket write failure(len={}, err={})", result, error)), _error(error)
{
}

bool SocketWriteError::peerGone() const noexcept
{
	// These two errno values are the ones a send reports when the other end has closed or reset
	// the connection.
	return _error == EPIPE || _error == ECONNRESET;
}

struct KELSocket::impl {
	impl() = default;
	impl(int descriptor, int family, int type)
		: fd(descriptor), family(family), type(type)
	{
	}
	virtual ~impl()
	{
		// The exchange lets only one of the destructor and close() close the descriptor, even when
		// close() ran first.
		const int old = fd.exchange(-1);
		if (old >= 0)
			::close(old);
	}

	// Only a negative value means "no descriptor". Atomic because another
	// thread may close or shut down the socket while one reads.
	std::atomic<int> fd{ -1 };
	int family = 0;
	int type = 0;
	// Serializes the writers of every KELSocket that shares this impl; reads take no lock.
	std::mutex writeMutex;
};

namespace {

// One system call moves at most this many bytes.
constexpr size_t kMaxTransfer = INT_MAX;

// Fills a local address for path; false when the path does not fit (it must
// leave room for the terminating NUL).
bool makeLocalAddress(std::string_view path, sockaddr_un &address)
{
	// Zeroing supplies the terminating NUL, since the copy below does not write one.
	std::memset(&address, 0, sizeof(address));
	address.sun_family = AF_UNIX;
	// A path of exactly sizeof(sun_path) bytes is also refused, because it would leave no room for
	// the NUL.
	if (path.size() >= sizeof(address.sun_path))
		return false;
	std::memcpy(address.sun_path, path.data(), path.size());
	return true;
}

addrinfo hintsFor(int family, int type)
{
	addrinfo hints{};
	hints.ai_family = family;
	hints.ai_socktype = type;
	return hints;
}

} // namespace

int IKELSocket::write(const void *head, size_t headLength, const void *body, size_t bodyLength)
{
	if ((!head && headLength) || (!body && bodyLength))
		throw std::runtime_error("socket write buffer is nullptr");
	// Joins head and body into one temporary copy and sends it with one single-buffer write. This
	// suits sockets that have no gather write, at the cost of copying the whole message.
	std::vector<uint8_t> joined(headLength + bodyLength);
	if (headLength)
		std::memcpy(joined.data(), head, headLength);
	if (bodyLength)
		std::memcpy(joined.data() + headLength, body, bodyLength);
	return write(joined);
}

KELSocket::KELSocket()
	: _impl(std::make_shared<impl>())
{
	traceEnter();
	traceExit();
}

KELSocket::KELSocket(std::shared_ptr<impl> state)
	: _impl(std::move(state))
{
}

KELSocket::KELSocket(KELSocket &&other) noexcept
	: _impl(std::move(other._impl))
{
}

KELSocket::~KELSocket() = default;

// Takes over the other's state and leaves the other without any, so its descriptor() gives -1.
KELSocket &KELSocket::operator()(KELSocket &&other) noexcept
{
	if (&other != this)
		_impl = std::move(other._impl);
	return *this;
}

KELSocket &KELSocket::socket(SOCKET_DOMAIN domain, SOCKET_TYPE type)
{
	traceEnter();
	auto state = _impl;

	int family;
	// LOCAL and IPV6 map directly; every other domain becomes IPv4.
	switch (domain) {
	case SOCKET_DOMAIN::LOCAL:
		family = AF_UNIX;
		break;
	case SOCKET_DOMAIN::IPV6:
		family = AF_INET6;
		break;
	default:
		family = AF_INET;
		break;
	}
	const int socketType = type == SOCKET_TYPE::DATAGRAM ? SOCK_DGRAM : SOCK_STREAM;

	state->family = family;
	state->type = socketType;
	// SOCK_CLOEXEC keeps the descriptor out of programs this process starts, such as a launched
	// peer.
	const int fd = ::socket(family, socketType | SOCK_CLOEXEC, 0);
	if (fd < 0)
		throw std::runtime_error(fmt::format("create socket failure({})", fd));

	// Calling socket() again replaces the descriptor and closes the previous one.
	const int old = state->fd.exchange(fd);
	if (old >= 0)
		::close(old);
	traceExit();
	return *this;
}

KELSocket &KELSocket::bind(std::string_view host, std::string_view service)
{
	traceEnter();
	auto state = _impl;
	const std::string hostText(host);
	const std::string serviceText(service);

	// For local sockets the host is a file path and the service is ignored.
	if (state->family == AF_UNIX) {
		sockaddr_un address;
		// A path cut to fit would bind another file than the one asked for.
		if (!makeLocalAddress(host, address))
			throw std::runtime_error(fmt::format("bind socket failure({})", -1));
		::unlink(hostText.c_str());
		// The socket file left by an earlier run has been removed just before this, because bind
		// fails on a path that already exists.
		const int result = ::bind(state->fd, reinterpret_cast<sockaddr *>(&address),
					  sizeof(address));
		if (result < 0)
			throw std::runtime_error(fmt::format("bind socket failure({})", result));
		traceExit();
		return *this;
	}

	const addrinfo hints = hintsFor(state->family, state->type);
	addrinfo *results = nullptr;
	// Only the first address in the results is used, here and in connect.
	const int resolved = ::getaddrinfo(hostText.c_str(), serviceText.c_str(), &hints, &results);
	detail::log(TobrixLoggerLogLevel::Debug, fmt::format("getaddrinfo err = {}", resolved));
	if (resolved != 0)
		throw std::runtime_error(fmt::format("bind socket failure({})", resolved));

	if (state->type == SOCK_STREAM) {
		// Lets a server that stops and starts again bind its port at once.
		const int on = 1;
		::setsockopt(state->fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
	}
	const int result = ::bind(state->fd, results->ai_addr, results->ai_addrlen);
	detail::log(TobrixLoggerLogLevel::Debug, fmt::format("bind err = {}", result));
	::freeaddrinfo(results);
	// The list has already been freed at this point, so a failed bind does not leak it.
	if (result < 0)
		throw std::runtime_error(fmt::format("bind socket failure({})", result));
	traceExit();
	return *this;
}

KELSocket &KELSocket::listen(int backlog)
{
	traceEnter();
	auto state = _impl;
	if (::listen(state->fd, backlog) < 0)
		throw std::runtime_error("listen socket failure.");
	traceExit();
	return *this;
}

KELSocket &KELSocket::connect(std::string_view host, std::string_view service)
{
	traceEnter();
	auto state = _impl;

	if (state->family == AF_UNIX) {
		sockaddr_un address;
		if (!makeLocalAddress(host, address))
			throw std::runtime_error("connect socket failure.");
		// The whole sockaddr_un is passed as the length, matching how bind gives the address.
		if (::connect(state->fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
			throw std::runtime_error("connect socket failure.");
		traceExit();
		return *this;
	}

	const std::string hostText(host);
	const std::string serviceText(service);
	const addrinfo hints = hintsFor(state->family, state->type);
	addrinfo *results = nullptr;
	if (::getaddrinfo(hostText.c_str(), serviceText.c_str(), &hints, &results) != 0)
		throw std::runtime_error("connect socket failure.");
	const int result = ::connect(state->fd, results->ai_addr, results->ai_addrlen);
	::freeaddrinfo(results);
	if (result != 0)
		throw std::runtime_error("connect socket failure.");
	traceExit();
	return *this;
}

std::shared_ptr<KELSocket> KELSocket::accept()
{
	traceEnter();
	auto state = _impl;
	uint8_t address[128];
	socklen_t length = sizeof(address);
	// The peer's address is written into a scratch buffer and then discarded.
	const int fd = ::accept4(state->fd, reinterpret_cast<sockaddr *>(address), &length, SOCK_CLOEXEC);
	if (fd < 0)
		throw std::runtime_error("accept socket failure.");
	// The accepted socket gets its own impl with the listener's family and type, and so its own
	// write lock.
	auto accepted = std::shared_ptr<KELSocket>(
		new KELSocket(std::make_shared<impl>(fd, state->family, state->type)));
	traceExit();
	return accepted;
}

KELSocket &KELSocket::shutdown(SOCKET_SHUTDOWN_MODE mode)
{
	traceEnter();
	auto state = _impl;
	int how;
	switch (mode) {
	case SOCKET_SHUTDOWN_MODE::READ:
		how = SHUT_RD;
		break;
	case SOCKET_SHUTDOWN_MODE::WRITE:
		how = SHUT_WR;
		break;
	default:
		how = SHUT_RDWR;
		break;
	}
	::shutdown(state->fd, how);
	traceExit();
	return *this;
}

void KELSocket::close()
{
	traceEnter();
	auto state = _impl;
	// After this, descriptor() gives -1 and the impl's destructor finds nothing to close.
	const int old = state->fd.exchange(-1);
	if (old >= 0)
		::close(old);
	traceExit();
}

int KELSocket::write(const std::vector<uint8_t> &data)
{
	return write(data.data(), data.size());
}

int KELSocket::write(const void *data, size_t length)
{
	traceEnter();
	// Unlike the two-part write, this one refuses a null pointer even with length 0.
	if (!data)
		throw std::runtime_error("socket write buffer is nullptr");
	auto state = _impl;

	// Whole buffers only: a short send is continued under the same lock,
	// so that no other writer's bytes can land inside this message.
	std::lock_guard lock(state->writeMutex);
	const auto *bytes = static_cast<const uint8_t *>(data);
	size_t done = 0;
	do {
		// Each send moves at most INT_MAX bytes, so larger buffers take several calls.
		const size_t chunk = std::min(length - done, kMaxTransfer);
		const ssize_t sent = ::send(state->fd, bytes + done, chunk, 0);
		if (sent < 0) {
			// A continue in a do-while jumps to the condition, which still holds here, so the same
			// chunk is tried again.
			if (errno == EINTR)
				continue;
			throw SocketWriteError(sent, errno);
		}
		done += size_t(sent);
	} while (done < length);
	traceExit();
	// The count is clipped to INT_MAX to fit the int return; every byte has been sent by this
	// point.
	return int(std::min(done, kMaxTransfer));
}

int KELSocket::write(const void *head, size_t headLength, const void *body, size_t bodyLength)
{
	traceEnter();
	if ((!head && headLength) || (!body && bodyLength))
		throw std::runtime_error("socket write buffer is nullptr");
	auto state = _impl;

	std::lock_guard lock(state->writeMutex);
	iovec parts[2] = {
		{ const_cast<void *>(head), headLength },
		{ const_cast<void *>(body), bodyLength },
	};
	const size_t length = headLength + bodyLength;
	size_t done = 0;
	do {
		// The parts still to send, bounded to what one call may move.
		iovec pending[2];
		int count = 0;
		// Example: a head of 18 bytes, a body of 100 and done = 30 skip the whole head, then start
		// the body at offset 12 with 88 bytes pending.
		size_t skip = done;
		size_t room = kMaxTransfer;
		for (const iovec &part : parts) {
			if (skip >= part.iov_len) {
				skip -= part.iov_len;
				continue;
			}
			const size_t take = std::min(part.iov_len - skip, room);
			pending[count++] = { static_cast<uint8_t *>(part.iov_base) + skip, take };
			room -= take;
			skip = 0;
			// Once one call's INT_MAX allowance is used up, the remaining parts wait for the next
			// pass.
			if (room == 0)
				break;
		}
		msghdr message{};
		message.msg_iov = pending;
		message.msg_iovlen = size_t(count);
		const ssize_t sent = ::sendmsg(state->fd, &message, 0);
		if (sent < 0) {
			if (errno == EINTR)
				continue;
			throw SocketWriteError(sent, errno);
		}
		done += size_t(sent);
	} while (done < length);
	traceExit();
	return int(std::min(done, kMaxTransfer));
}

int KELSocket::read(void *buffer, size_t length)
{
	traceEnter();
	if (!buffer)
		throw std::runtime_error("socket read buffer is nullptr");
	auto state = _impl;

	ssize_t received;
	do {
		// MSG_WAITALL asks for the whole length in one call, but it may still return fewer bytes,
		// and 0 once the peer has closed, which is why callers loop.
		received = ::recv(state->fd, buffer, std::min(length, kMaxTransfer), MSG_WAITALL);
	} while (received < 0 && errno == EINTR);
	if (received < 0)
		throw std::runtime_error(
			fmt::format("socket read failure(len={}, err={})", received, errno));
	traceExit();
	// The value fits in an int because the request was capped at INT_MAX.
	return int(received);
}

std::vector<uint8_t> KELSocket::read(size_t length)
{
	std::vector<uint8_t> data(length);
	if (length > 0)
		read(data.data(), data.size());
	return data;
}

KELSocket &KELSocket::setSendTimeout(std::chrono::milliseconds timeout)
{
	traceEnter();
	auto state = _impl;
	timeval value{};
	// The milliseconds are split into seconds and microseconds, so 1500 ms becomes 1 s and 500000
	// µs.
	value.tv_sec = timeout.count() / 1000;
	value.tv_usec = (timeout.count() % 1000) * 1000;
	if (::setsockopt(state->fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof(value)) != 0)
		throw std::runtime_error("socket option failure.");
	traceExit();
	return *this;
}

std::optional<KELSocket::PeerCredentials> KELSocket::peerCredentials() const
{
	auto state = _impl;
	ucred credentials{};
	socklen_t length = sizeof(credentials);
	// SO_PEERCRED applies only to local sockets; any other family, or a failed query, gives no
	// value.
	if (state->family != AF_UNIX ||
	    ::getsockopt(state->fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
		return std::nullopt;
	return PeerCredentials{ credentials.pid, credentials.uid, credentials.gid };
}

int KELSocket::descriptor() const
{
	// A KELSocket whose state was moved to another has no impl and reports -1.
	return _impl ? _impl->fd.load() : -1;
}

} // namespace KELCommunicator::socket
