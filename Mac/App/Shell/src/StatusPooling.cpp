/*
 * Runs postCycle on a background thread, once at once and then once per interval, until stop() is
 * called or the shared isContinue flag turns false. stop() sets a flag under the mutex and wakes
 * the condition variable, so a sleeping thread ends without waiting out the interval. start()
 * stops any previous thread first.
 */
#include "parvolo/shell/StatusPooling.h"

#include <parvolo/model/AppLog.h>

StatusPooling::StatusPooling(std::atomic<bool> &isContinue, std::function<void()> postCycle)
	: isContinue_(isContinue), postCycle_(std::move(postCycle))
{
}

StatusPooling::~StatusPooling()
{
	stop();
}

void StatusPooling::start()
{
	stop();
	{
		std::lock_guard lock(mutex_);
		stopRequested_ = false;
	}
	isContinue_ = true;
	thread_ = std::thread(&StatusPooling::run, this);
}

void StatusPooling::stop()
{
	{
		std::lock_guard lock(mutex_);
		stopRequested_ = true;
	}
	wake_.notify_all();
	if (thread_.joinable())
		thread_.join();
}

void StatusPooling::run()
{
	LogTrace(QStringLiteral(">>>>>>>>>>>>>>>>>>>>"), "MainWindowHelper", 171, "StatusPooling()");
	// The interval is read once per run, so a new interval takes effect at the next start.
	const auto interval = interval_;
	std::unique_lock lock(mutex_);
	do {
		postCycle_();
		// The wait returns true only on a stop request; isContinue is checked after each wait, so
		// clearing it ends the loop one cycle later.
		if (wake_.wait_for(lock, interval, [this] { return stopRequested_; }))
			break;
	} while (isContinue_);
	lock.unlock();
	LogTrace(QStringLiteral("<<<<<<<<<<<<<<<<<<<<"), "MainWindowHelper", 188, "StatusPooling()");
}
