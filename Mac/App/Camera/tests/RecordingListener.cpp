/*
 * Serves HTTP on the loopback address from a background thread, recording each request head and
 * giving a fixed reply. The constructor opens a stop pipe and a listening socket, reads back the
 * bound port and only then starts serve(). serve() accepts connections one at a time, reads each
 * up to the blank line, stores the head under mutex_ and sends answerFor()'s reply. The destructor
 * writes a byte to the pipe so a pending poll returns, then joins the thread and closes the
 * descriptors.
 */
#include "RecordingListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bounds each poll: a silent wait for a connection ends serve(), while a silent wait for more
// bytes ends only that read.
constexpr int kLimitMs = 30000;
constexpr int kMaxRequests = 8;

// Whether fd became readable in time; false as well when stopFd did first.
bool waitReadable(int fd, int stopFd)
{
	pollfd entries[] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
	// POLLHUP and POLLERR count as readable, so a closed peer makes recv return at once instead of
	// waiting out the limit.
	return poll(entries, 2, kLimitMs) > 0 && (entries[0].revents & (POLLIN | POLLHUP | POLLERR)) &&
	       !entries[1].revents;
}

} // namespace

RecordingListener::RecordingListener(const QList<QByteArray> &challengeLines, int port)
	: challengeLines_(challengeLines)
{
	// On any setup failure port_ stays 0, so listening() is false and no thread is started.
	if (pipe2(stopPipe_, O_CLOEXEC) != 0)
		return;
	fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	const int on = 1;
	setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(uint16_t(port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	if (bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || listen(fd_, 4) != 0 ||
	    getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
		return;
	// With port 0 the kernel picks a free port, and getsockname has read the real one back into
	// address.
	port_ = ntohs(address.sin_port);
	thread_ = std::thread([this] { serve(); });
}

RecordingListener::~RecordingListener()
{
	if (thread_.joinable()) {
		const char stop = 0;
		(void)!write(stopPipe_[1], &stop, 1);
		thread_.join();
	}
	for (int fd : {fd_, stopPipe_[0], stopPipe_[1]})
		if (fd >= 0)
			close(fd);
}

QList<QByteArray> RecordingListener::heads() const
{
	std::lock_guard lock(mutex_);
	return heads_;
}

QByteArray RecordingListener::answerFor(int requestIndex) const
{
	if (requestIndex > 0 || challengeLines_.isEmpty())
		return "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
	QByteArray answer = "HTTP/1.1 401 Unauthorized\r\n";
	for (const QByteArray &line : challengeLines_)
		answer += "WWW-Authenticate: " + line + "\r\n";
	return answer + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

void RecordingListener::serve()
{
	for (int index = 0; index < kMaxRequests && waitReadable(fd_, stopPipe_[0]); ++index) {
		const int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
		if (connection < 0)
			return;
		QByteArray received;
		char buffer[4096];
		while (!received.contains("\r\n\r\n") && received.size() < 65536 &&
		       waitReadable(connection, stopPipe_[0])) {
			const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
			if (n <= 0)
				break;
			received.append(buffer, n);
		}
		{
			std::lock_guard lock(mutex_);
			const qsizetype end = received.indexOf("\r\n\r\n");
			// The head keeps the last header line's CRLF but not the blank line; a read cut off by
			// time or by the size cap keeps every byte received.
			heads_.append(end < 0 ? received : received.left(end + 2));
		}
		const QByteArray answer = answerFor(index);
		send(connection, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
		close(connection);
	}
}
