#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// The search window's once-a-second list check. It runs on a detached
// thread of its own and only ever queues work for the window's thread, so
// the window may go away at any time: the state below is shared, and the
// window withdraws itself from it before it is destroyed.
struct ListRefreshState {
	std::atomic<bool> isContinue { true };
	std::atomic<bool> isRefreshing { false };

	std::mutex mutex;
	std::condition_variable wake;
	QObject *target = nullptr; // under mutex
	const char *method = nullptr; // a slot of target, queued each second

	// Ends the loop after at most its current wait.
	void stop();
	// Stops the loop and makes sure nothing more is queued for target.
	void withdraw();
};

class ListRefreshLoop {
public:
	// Starts the detached thread. While isContinue holds it queues the
	// slot method of target once a second, skipping the seconds in which
	// isRefreshing is set.
	static void start(std::shared_ptr<ListRefreshState> shared);
};
