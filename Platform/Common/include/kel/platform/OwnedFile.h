#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>

namespace kel::platform {

// Files at fixed names in the temporary folder (the event log marker and the
// log files) live where any local user can plant something first: a FIFO
// that blocks the opener, a link to another file, a hard link to a file of
// ours. These open such a file only when it is what we expect.

// Opens path with flags (O_CREAT and a mode may be given) without following
// a link and without blocking, then keeps it only when it is a regular file
// owned by the effective user with one link. Gives the descriptor
// (close-on-exec, blocking again), or -1 with errno set; EPERM when the file
// was opened but is not acceptable.
int openOwnedFile(const std::string &path, int flags, mode_t mode = 0666);

// Reads at most limit bytes of a file that openOwnedFile accepts; nothing
// when it cannot be opened or read.
std::optional<std::string> readOwnedFile(const std::string &path, size_t limit);

} // namespace kel::platform
