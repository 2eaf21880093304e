/*
 * Lists the current user's processes from /proc and pairs each with any identity announced through
 * ApplicationIdentity. An announcement is a file named after the pid in a per-user folder, and the
 * announcer holds an exclusive flock on it. A reader counts the file only when its own
 * non-blocking shared lock fails. A file left behind by an ended process has lost its lock, so it
 * is ignored. Executables come from the /proc exe links.
 */
#include "parvolo/desktop/RunningApplications.h"

#include <kel/platform/Paths.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parvolo::desktop {

namespace {

// Per-user folder of the announcements: the user's private runtime folder
// (the test root in test builds).
QString identityFolder()
{
	QString base;
	// With KEL_TEST_TMP_ROOT overridden, the folder goes under kel::platform::tempRoot() instead
	// of the runtime folder. An empty base gives an empty folder, which turns off both announcing
	// and reading.
	if (auto root = kel::platform::testOverride("KEL_TEST_TMP_ROOT"))
		base = QString::fromStdString(kel::platform::tempRoot());
	else
		base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
	if (base.isEmpty())
		return {};
	QString folder = QDir(base).filePath(QStringLiteral("parvolo-apps"));
	QDir().mkpath(folder);
	// Limits the folder to its owner; this runs on every call, not only when the folder is
	// created.
	QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
	return folder;
}

QString announcementPath(const QString &folder, pid_t pid)
{
	return QDir(folder).filePath(QString::number(pid) + QStringLiteral(".id"));
}

// The identity a process announced: the file must exist and its lock must
// be held (a stale file from an ended process does not count).
std::optional<QString> announcedIdentity(const QString &folder, pid_t pid)
{
	if (folder.isEmpty())
		return std::nullopt;
	const QByteArray path = QFile::encodeName(announcementPath(folder, pid));
	// O_NOFOLLOW refuses to open a symlink that sits at the announcement's path.
	int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
	if (fd < 0)
		return std::nullopt;
	std::optional<QString> identity;
	// A failing shared lock is taken to mean the announcer still holds its exclusive lock. A lock
	// that succeeds marks a stale file and gives no identity. At most 512 bytes are read.
	if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
		char buffer[512];
		ssize_t n = ::read(fd, buffer, sizeof(buffer));
		if (n > 0)
			identity = QString::fromUtf8(buffer, int(n));
	}
	::close(fd);
	return identity;
}

std::optional<QString> executableOf(const QString &procEntry)
{
	// symLinkTarget is empty when the link cannot be read, and such processes get no executable.
	QString target = QFileInfo(procEntry + QStringLiteral("/exe")).symLinkTarget();
	if (target.isEmpty())
		return std::nullopt;
	return target;
}

} // namespace

std::vector<RunningApplication> runningApplications()
{
	const uid_t uid = ::getuid();
	QDir proc(QStringLiteral("/proc"));
	std::vector<pid_t> pids;
	// Only numeric entries are processes; names such as self fail toLong and are skipped. The
	// owner of the /proc entry is taken as the owner of the process.
	for (const QString &name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
		bool ok = false;
		const pid_t pid = pid_t(name.toLong(&ok));
		if (!ok || pid <= 0)
			continue;
		struct stat info {};
		if (::stat(QFile::encodeName(proc.filePath(name)).constData(), &info) == 0 && info.st_uid == uid)
			pids.push_back(pid);
	}
	// Sorting numerically gives process-number order, whatever order the directory listing came
	// in.
	std::sort(pids.begin(), pids.end());

	const QString folder = identityFolder();
	std::vector<RunningApplication> list;
	list.reserve(pids.size());
	for (const pid_t pid : pids) {
		RunningApplication entry;
		entry.pid = pid;
		entry.identity = announcedIdentity(folder, pid);
		entry.executable = executableOf(proc.filePath(QString::number(pid)));
		list.push_back(std::move(entry));
	}
	return list;
}

std::optional<QString> ownExecutable()
{
	return executableOf(QStringLiteral("/proc/self"));
}

ApplicationIdentity::ApplicationIdentity(const QString &identity)
	: identity_(identity)
{
	const QString folder = identityFolder();
	// Nothing is announced for an empty identity or when there is no folder; fd_ then stays -1.
	if (folder.isEmpty() || identity.isEmpty())
		return;
	path_ = announcementPath(folder, ::getpid());
	const QByteArray path = QFile::encodeName(path_);
	::unlink(path.constData());
	fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd_ < 0)
		return;
	const QByteArray text = identity.toUtf8();
	// If locking or the full write fails, the file is removed and fd_ goes back to -1, so
	// identity() reports none and the destructor does nothing.
	if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::write(fd_, text.constData(), text.size()) != text.size()) {
		::close(fd_);
		fd_ = -1;
		::unlink(path.constData());
	}
}

ApplicationIdentity::~ApplicationIdentity()
{
	// Unlinks before closing, so no new reader can open the file between the release of the lock
	// and its removal.
	if (fd_ < 0)
		return;
	::unlink(QFile::encodeName(path_).constData());
	::close(fd_);
}

std::optional<QString> ApplicationIdentity::identity() const
{
	if (fd_ < 0)
		return std::nullopt;
	return identity_;
}

} // namespace parvolo::desktop
