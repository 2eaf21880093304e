#pragma once

// The folder in the temporary folder that holds the local socket on which a
// stream start serves the streaming program. It takes away what it made
// when it goes: the socket file it bound, and the folder when it made a
// unique one. The slot's fixed fallback folder stays, since another start
// may use it.

#include <optional>
#include <string>
#include <sys/types.h>

class SocketFolder
{
public:
	// A new private folder of its own, or the slot's fallback folder when
	// none can be made. Throws when neither can be had.
	SocketFolder();
	~SocketFolder();
	SocketFolder(const SocketFolder &) = delete;
	SocketFolder &operator=(const SocketFolder &) = delete;

	const std::string &socketPath() const { return _socketPath; }

	// The listening socket is bound at socketPath(): that file is ours.
	void SocketBound();

private:
	struct FileIdentity {
		dev_t device;
		ino_t inode;
	};

	std::string _folder;
	std::string _socketPath;
	bool _madeUnique = false;
	std::optional<FileIdentity> _socket;
};
