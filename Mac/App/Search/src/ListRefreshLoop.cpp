#include "ListRefreshLoop.h"

#include <QMetaObject>

#include <chrono>
#include <thread>

void ListRefreshState::stop()
{
	{
		std::lock_guard lock(mutex);
		isContinue = false;
	}
	wake.notify_all();
}

void ListRefreshState::withdraw()
{
	{
		std::lock_guard lock(mutex);
		isContinue = false;
		target = nullptr;
	}
	wake.notify_all();
}

void ListRefreshLoop::start(std::shared_ptr<ListRefreshState> shared)
{
	std::thread([shared = std::move(shared)] {
		if (!shared->isContinue)
			return;
		std::unique_lock lock(shared->mutex);
		do {
			if (!shared->isRefreshing && shared->target) {
				// Posting under the lock: the window cannot be destroyed
				// in between, and its destruction drops what is queued.
				QMetaObject::invokeMethod(shared->target, shared->method,
							  Qt::QueuedConnection);
			}
			shared->wake.wait_for(lock, std::chrono::seconds(1),
					      [&] { return !shared->isContinue.load(); });
		} while (shared->isContinue);
	}).detach();
}
