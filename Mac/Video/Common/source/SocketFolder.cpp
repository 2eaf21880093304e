#include "SocketFolder.h"

#include "Slot.h"

#include <kel/platform/Paths.h>

#include <cerrno>
#include <cstdlib>
#include <fmt/format.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

SocketFolder::SocketFolder()
{
	std::string unique = kel::platform::tempPath("KEL_XXXXXX");
	// Test builds can make the unique folder fail, to reach the fallback.
	if (!kel::platform::testOverride("KEL_TEST_NO_UNIQUE_SOCKET_FOLDER") && mkdtemp(unique.data())) {
		_folder = unique;
		_madeUnique = true;
	} else {
		// The fallback lies at a fixed name in the shared temporary
		// folder: use it only when it is a folder of ours that nobody
		// else can enter.
		const std::string fallback =
			kel::platform::tempPath(fmt::format("{}{}", "KEL_00000", ThisSlot().index));
		if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
			throw std::runtime_error(fmt::format("socket folder failure({})", errno));
		struct stat status {};
		if (lstat(fallback.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
		    status.st_uid != geteuid() || (status.st_mode & 077) != 0)
			throw std::runtime_error("socket folder failure(not private)");
		_folder = fallback;
	}
	_socketPath = fmt::format("{}/{}", _folder, "KELsocket.sock");
}

void SocketFolder::SocketBound()
{
	struct stat status {};
	if (lstat(_socketPath.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))
		_socket = FileIdentity{ status.st_dev, status.st_ino };
}

SocketFolder::~SocketFolder()
{
	// Only the very socket file that was bound: lstat does not follow a
	// link, and a file put in its place is someone else's.
	struct stat status {};
	if (_socket && lstat(_socketPath.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
	    status.st_dev == _socket->device && status.st_ino == _socket->inode)
		unlink(_socketPath.c_str());
	// A plain rmdir: a folder that holds anything else stays.
	if (_madeUnique)
		rmdir(_folder.c_str());
}
