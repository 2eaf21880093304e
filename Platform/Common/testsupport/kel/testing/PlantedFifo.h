#pragma once

// FIFOs that a hostile local user may plant at a fixed file name, for tests
// of the code that opens such names. Each holds one end open so that the
// other end opens without blocking: a fault then shows as something read or
// written through the FIFO instead of as a hang.

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kel::testing {

class PlantedFifo
{
public:
	PlantedFifo(const PlantedFifo &) = delete;
	PlantedFifo &operator=(const PlantedFifo &) = delete;
	~PlantedFifo()
	{
		if (fd_ >= 0)
			::close(fd_);
	}

	// A FIFO whose writer holds it open and has written content: whoever
	// reads it takes that content.
	static PlantedFifo withWriter(const std::string &path, const std::string &content)
	{
		PlantedFifo fifo(path, O_RDWR);
		if (fifo.fd_ >= 0 && ::write(fifo.fd_, content.data(), content.size()) != ssize_t(content.size())) {
			::close(fifo.fd_);
			fifo.fd_ = -1;
		}
		return fifo;
	}

	// A FIFO whose reader is waiting: whoever opens it for writing can write
	// into it at once.
	static PlantedFifo withReader(const std::string &path) { return PlantedFifo(path, O_RDONLY | O_NONBLOCK); }

	bool ready() const { return fd_ >= 0; }

	// For a FIFO with a reader: whether anything was written into it.
	bool receivedAnything() const
	{
		char byte;
		return ::read(fd_, &byte, 1) > 0;
	}

	PlantedFifo(PlantedFifo &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

private:
	PlantedFifo(const std::string &path, int mode)
	{
		if (::mkfifo(path.c_str(), 0600) == 0)
			fd_ = ::open(path.c_str(), mode | O_CLOEXEC);
	}

	int fd_ = -1;
};

} // namespace kel::testing
