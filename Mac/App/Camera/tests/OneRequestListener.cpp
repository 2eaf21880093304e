#include "OneRequestListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kLimitMs = 30000;

bool waitReadable(int fd)
{
	pollfd entry{fd, POLLIN, 0};
	return poll(&entry, 1, kLimitMs) == 1;
}

} // namespace

OneRequestListener::OneRequestListener(int port)
{
	fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	const int on = 1;
	setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(uint16_t(port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || listen(fd_, 1) != 0) {
		close(fd_);
		fd_ = -1;
		return;
	}
	thread_ = std::thread([this] { serve(); });
}

OneRequestListener::~OneRequestListener()
{
	if (thread_.joinable())
		thread_.join();
	if (fd_ >= 0)
		close(fd_);
}

QByteArray OneRequestListener::head()
{
	if (thread_.joinable())
		thread_.join();
	return head_;
}

void OneRequestListener::serve()
{
	if (!waitReadable(fd_))
		return;
	const int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
	if (connection < 0)
		return;
	QByteArray received;
	char buffer[4096];
	while (!received.contains("\r\n\r\n") && received.size() < 65536 && waitReadable(connection)) {
		const ssize_t n = recv(connection, buffer, sizeof(buffer), 0);
		if (n <= 0)
			break;
		received.append(buffer, n);
	}
	head_ = received.left(received.indexOf("\r\n\r\n") + 2);
	const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
	send(connection, answer, sizeof(answer) - 1, MSG_NOSIGNAL);
	close(connection);
}
