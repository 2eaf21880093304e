/*
 * Turns two power-off notices into one willPowerOff signal on the owning thread. One is a
 * PrepareForShutdown(true) signal from the login manager over D-Bus. The other is SIGTERM, whose
 * handler writes a byte to a non-blocking pipe; a QSocketNotifier watches the pipe's read end. The
 * global write end ties the process-wide handler to the notifier that installed it last.
 */
#include "parvolo/desktop/PowerOffNotifier.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace parvolo::desktop {

namespace {

// The write end of the pipe that carries SIGTERM out of the signal handler.
std::atomic<int> gSignalPipe{ -1 };

// Makes only async-signal-safe calls, an atomic load and write(2), and restores errno so the
// interrupted code sees it unchanged; a failed write is ignored.
void onTerminateSignal(int)
{
	const int saved = errno;
	const int fd = gSignalPipe.load();
	if (fd >= 0) {
		const char byte = 1;
		[[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
	}
	errno = saved;
}

} // namespace

PowerOffNotifier::PowerOffNotifier(QObject *parent, const QDBusConnection &bus)
	: QObject(parent)
{
	if (bus.isConnected()) {
		QDBusConnection connection(bus);
		watchesLoginManager_ = connection.connect(
			QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
			QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForShutdown"),
			this, SLOT(prepareForShutdown(bool)));
	}

	// If the pipe cannot be made, SIGTERM keeps its earlier handling and only the D-Bus notice can
	// arrive.
	if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
		return;
	gSignalPipe.store(pipe_[1]);
	signalNotifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
	connect(signalNotifier_, &QSocketNotifier::activated, this, &PowerOffNotifier::readSignalPipe);

	struct sigaction action {};
	action.sa_handler = onTerminateSignal;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	sigaction(SIGTERM, &action, nullptr);
}

PowerOffNotifier::~PowerOffNotifier()
{
	if (pipe_[1] < 0)
		return;
	int expected = pipe_[1];
	// Restores the default SIGTERM action only while this object's pipe is still the installed
	// one, so a newer notifier's pipe stays in place.
	if (gSignalPipe.compare_exchange_strong(expected, -1))
		std::signal(SIGTERM, SIG_DFL);
	delete signalNotifier_;
	::close(pipe_[0]);
	::close(pipe_[1]);
}

void PowerOffNotifier::prepareForShutdown(bool starting)
{
	if (starting)
		Q_EMIT willPowerOff();
}

void PowerOffNotifier::readSignalPipe()
{
	char buffer[16];
	bool received = false;
	// Drains every pending byte, so several SIGTERMs that arrive before the loop runs give a
	// single signal; the non-blocking read stops returning bytes once the pipe is empty.
	while (::read(pipe_[0], buffer, sizeof(buffer)) > 0)
		received = true;
	if (received)
		Q_EMIT willPowerOff();
}

} // namespace parvolo::desktop
