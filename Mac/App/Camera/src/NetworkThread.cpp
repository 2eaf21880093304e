#include "NetworkThread.h"

#include <QThread>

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
		// Requests still open at exit go with their parent, the context.
		QObject *context = context_;
		QMetaObject::invokeMethod(context, [context] { delete context; },
					  Qt::BlockingQueuedConnection);
		thread_.quit();
		thread_.wait();
	}

	QObject *context() const { return context_; }

private:
	QThread thread_;
	QObject *context_;
};

NetworkThread &instance()
{
	static NetworkThread thread;
	return thread;
}

} // namespace

void runOnNetworkThread(std::function<void(QObject *context)> fn)
{
	QObject *context = instance().context();
	QMetaObject::invokeMethod(context, [fn = std::move(fn), context] { fn(context); },
				  Qt::QueuedConnection);
}

} // namespace parvolo::detail
