#include <kel/testbed/BlockCredit.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kel::testbed {

BlockCredit::BlockCredit(const std::string &path)
{
	if (path.empty())
		return;
	// Without waiting for a writer: the reader of the sound opens the FIFO
	// before it starts the sender.
	fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	usable_ = fd_ >= 0;
}

BlockCredit::~BlockCredit()
{
	if (fd_ >= 0)
		::close(fd_);
}

bool BlockCredit::take(const std::function<bool()> &giveUp, std::chrono::milliseconds timeout)
{
	const auto deadline = std::chrono::steady_clock::now() + timeout;
	while (fd_ >= 0) {
		char credit;
		const ssize_t got = ::read(fd_, &credit, 1);
		if (got == 1)
			return true;
		if (got < 0 && errno == EINTR)
			continue;
		if (got == 0 || errno != EAGAIN) {
			// The writer has gone: nobody paces the sender any more.
			::close(fd_);
			fd_ = -1;
			break;
		}
		if (giveUp() || std::chrono::steady_clock::now() >= deadline)
			return false;
		// Wakes for the credit, and now and then to look at giveUp.
		pollfd waiting{ fd_, POLLIN, 0 };
		::poll(&waiting, 1, 50);
	}
	return true;
}

} // namespace kel::testbed
