#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The status polling thread: posts a refresh cycle at once and then after
// every pause, while the shared flag holds. Each start makes a new thread
// with its own stop request, so an older thread never runs beside a newer
// one; stop() and the destructor wake and join it.
class StatusPooling
{
public:
	StatusPooling(std::atomic<bool> &isContinue, std::function<void()> postCycle);
	~StatusPooling();
	StatusPooling(const StatusPooling &) = delete;
	StatusPooling &operator=(const StatusPooling &) = delete;

	void setInterval(std::chrono::milliseconds interval) { interval_ = interval; }
	std::chrono::milliseconds interval() const { return interval_; }

	void start();
	void stop();

private:
	void run();

	std::atomic<bool> &isContinue_;
	std::function<void()> postCycle_;
	std::chrono::milliseconds interval_{ 10000 };
	std::mutex mutex_;
	std::condition_variable wake_;
	bool stopRequested_ = false;
	std::thread thread_;
};
