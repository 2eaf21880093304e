/*
 * Opens files at guessable names only when fstat on the opened descriptor shows a regular file,
 * owned by the effective user, with exactly one link. Judging the descriptor rather than the path
 * means the file checked is the one actually opened. readOwnedFile builds on this to read at most
 * a given number of bytes.
 */
#include "kel/platform/OwnedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kel::platform {

namespace {

bool isAcceptable(int fd)
{
	struct stat status;
	if (::fstat(fd, &status) != 0)
		return false;
	return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_nlink == 1;
}

} // namespace

int openOwnedFile(const std::string &path, int flags, mode_t mode)
{
	// O_NOFOLLOW refuses a final symbolic link, and O_NONBLOCK keeps a FIFO without a writer from
	// blocking the open. Blocking mode comes back only for an accepted file.
	const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
	if (fd < 0)
		return -1;
	if (!isAcceptable(fd)) {
		::close(fd);
		errno = EPERM;
		return -1;
	}
	const int status = ::fcntl(fd, F_GETFL);
	if (status >= 0)
		::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
	return fd;
}

std::optional<std::string> readOwnedFile(const std::string &path, size_t limit)
{
	const int fd = openOwnedFile(path, O_RDONLY);
	if (fd < 0)
		return std::nullopt;

	std::string content(limit, '\0');
	size_t done = 0;
	while (done < limit) {
		const ssize_t n = ::read(fd, content.data() + done, limit - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0) {
			::close(fd);
			return std::nullopt;
		}
		if (n == 0)
			break;
		done += size_t(n);
	}
	::close(fd);
	content.resize(done);
	return content;
}

} // namespace kel::platform
