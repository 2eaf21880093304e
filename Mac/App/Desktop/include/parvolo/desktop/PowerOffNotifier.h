#pragma once

#include <QDBusConnection>
#include <QObject>

class QSocketNotifier;

namespace parvolo::desktop {

// The notice that the machine powers off: the login manager's
// PrepareForShutdown(true) signal on the given bus (the system bus by
// default; skipped when there is none), and SIGTERM sent to the process.
// The notice arrives on the thread that owns the object (the main thread).
// One notifier at a time owns the SIGTERM handler.
class PowerOffNotifier : public QObject
{
	Q_OBJECT

public:
	explicit PowerOffNotifier(QObject *parent = nullptr,
				  const QDBusConnection &bus = QDBusConnection::systemBus());
	~PowerOffNotifier() override;

	// Whether the login manager's signal is being watched.
	bool watchesLoginManager() const { return watchesLoginManager_; }

Q_SIGNALS:
	void willPowerOff();

private Q_SLOTS:
	void prepareForShutdown(bool starting);

private:
	void readSignalPipe();

	QSocketNotifier *signalNotifier_ = nullptr;
	int pipe_[2] = { -1, -1 };
	bool watchesLoginManager_ = false;
};

} // namespace parvolo::desktop
