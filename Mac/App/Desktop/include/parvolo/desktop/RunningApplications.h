#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>
#include <vector>

namespace parvolo::desktop {

// One running program of the logged-in user: its process, the application
// identity it announced (none for programs that announce none) and the
// location of its executable (none when it cannot be read).
struct RunningApplication {
	pid_t pid = -1;
	std::optional<QString> identity;
	std::optional<QString> executable;
};

// The processes of the current user, in process-number order, with the
// identities announced through ApplicationIdentity.
std::vector<RunningApplication> runningApplications();

// This process's own executable location, or none.
std::optional<QString> ownExecutable();

// Announces an application identity for this process for as long as the
// object lives: a file per process in a per-user folder, held under a lock,
// so the announcement vanishes with the process even when it crashes.
class ApplicationIdentity
{
public:
	explicit ApplicationIdentity(const QString &identity);
	~ApplicationIdentity();
	ApplicationIdentity(const ApplicationIdentity &) = delete;
	ApplicationIdentity &operator=(const ApplicationIdentity &) = delete;

	// The identity; none when it could not be announced.
	std::optional<QString> identity() const;

private:
	QString identity_;
	QString path_;
	int fd_ = -1;
};

} // namespace parvolo::desktop
