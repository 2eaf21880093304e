#include "NetworkThread.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <mutex>

namespace parvolo::detail {

namespace {

class NetworkThread
{
public:
	NetworkThread()
	{
		thread_.setObjectName(QStringLiteral("parvolo-network"));
		context_ = new QObject;
		context_->moveToThread(&thread_);
		thread_.start();
	}

	~NetworkThread()
	{
		// Requests still open go with their parent, the context: each
		// one's session, and with it the thread Qt started for it, ends
		// here. Qt waits a bounded time for such a thread, and deletes it
		// later from this thread's loop when it has still not ended.
		QObject *context = context_;
		QMetaObject::invokeMethod(context, [context] { delete context; },
					  Qt::BlockingQueuedConnection);
		thread_.quit();
		thread_.wait();
	}

	void post(std::function<void(QObject *context)> fn)
	{
		QMetaObject::invokeMethod(
			context_, [fn = std::move(fn), context = context_] { fn(context); },
			Qt::QueuedConnection);
	}

private:
	QThread thread_;
	QObject *context_;
};

struct Instance {
	std::mutex mutex;
	std::unique_ptr<NetworkThread> thread;
	bool ending = false;
};

Instance &instance()
{
	static Instance instance;
	return instance;
}

// Runs first thing in the application object's destructor, while Qt still
// delivers events. Once it has begun to go, Qt delivers none, in any
// thread: a session's HTTP thread that ended later would leave its last
// deferred deletions, and what they would have freed, behind.
void endNetworkThread()
{
	Instance &shared = instance();
	std::unique_ptr<NetworkThread> ending;
	{
		std::lock_guard lock(shared.mutex);
		ending = std::move(shared.thread);
		shared.ending = true;
	}
	// Outside the lock: the requests ended now finish their futures, whose
	// continuations may ask for the thread again and are refused.
	ending.reset();
	std::lock_guard lock(shared.mutex);
	shared.ending = false;
}

} // namespace

bool runOnNetworkThread(std::function<void(QObject *context)> fn)
{
	Instance &shared = instance();
	std::lock_guard lock(shared.mutex);
	if (shared.ending || !QCoreApplication::instance())
		return false;
	if (!shared.thread) {
		shared.thread = std::make_unique<NetworkThread>();
		qAddPostRoutine(endNetworkThread);
	}
	shared.thread->post(std::move(fn));
	return true;
}

} // namespace parvolo::detail
