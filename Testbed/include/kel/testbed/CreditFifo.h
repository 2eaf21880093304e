#pragma once

// The giving side of the stand-in audio sender's block credit (its --pace
// option): a FIFO through which whoever reads the sound lets the sender send
// one more block for each byte written. BlockCredit.h takes it, SoundPacer.h
// says how much to give.

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kel::testbed {

class CreditFifo
{
public:
	// Makes the FIFO at path unless it is there, and opens it to write
	// without waiting for the sender: read and write, so the sender finds a
	// writer from the start and no credit is lost.
	explicit CreditFifo(std::string path) : path_(std::move(path))
	{
		made_ = ::mkfifo(path_.c_str(), 0600) == 0;
		fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
	}

	CreditFifo(const CreditFifo &) = delete;
	CreditFifo &operator=(const CreditFifo &) = delete;

	// Once every writer has closed it, the sender is no longer paced.
	~CreditFifo()
	{
		if (fd_ >= 0)
			::close(fd_);
		if (made_)
			::unlink(path_.c_str());
	}

	bool isOpen() const { return fd_ >= 0; }
	const std::string &path() const { return path_; }

	// Gives credit for blocks blocks in all, counting what was given before.
	void grantUpTo(uint64_t blocks)
	{
		while (fd_ >= 0 && granted_ < blocks) {
			const char credit = 1;
			if (::write(fd_, &credit, 1) == 1)
				granted_++;
			else if (errno != EINTR)
				return; // the FIFO is full: the rest goes with the next call
		}
	}

private:
	std::string path_;
	bool made_ = false;
	int fd_ = -1;
	uint64_t granted_ = 0;
};

} // namespace kel::testbed
