#include "kel/dispatch/TimerSource.h"

#include <condition_variable>
#include <mutex>

namespace kel::dispatch {

struct TimerSource::State {
	State(std::chrono::nanoseconds interval, Handler handler)
		: interval(std::max(interval, std::chrono::nanoseconds(1))), handler(std::move(handler)),
		  next(std::chrono::steady_clock::now())
	{
	}

	void run();

	const std::chrono::nanoseconds interval;
	const Handler handler;

	std::mutex mutex;
	std::condition_variable changed;
	std::condition_variable tickDone;
	int suspendCount = 1;
	bool cancelled = false;
	bool ticking = false;
	std::chrono::steady_clock::time_point next;
};

void TimerSource::State::run()
{
	std::unique_lock lock(mutex);
	for (;;) {
		if (cancelled)
			return;
		if (suspendCount > 0) {
			changed.wait(lock);
			continue;
		}
		const auto now = std::chrono::steady_clock::now();
		if (now < next) {
			changed.wait_until(lock, next);
			continue;
		}
		// The next tick is the first interval boundary after now.
		const auto missed = (now - next) / interval;
		next += interval * (missed + 1);

		ticking = true;
		lock.unlock();
		if (handler)
			handler();
		lock.lock();
		ticking = false;
		tickDone.notify_all();
	}
}

TimerSource::TimerSource(std::chrono::nanoseconds interval, Handler handler)
	: state_(std::make_shared<State>(interval, std::move(handler)))
{
	thread_ = std::thread([state = state_] { state->run(); });
}

TimerSource::~TimerSource()
{
	cancel();
	if (thread_.get_id() == std::this_thread::get_id())
		thread_.detach();
	else
		thread_.join();
}

void TimerSource::resume()
{
	// Notified under the lock: once it is released, a handler may destroy
	// this timer at any moment.
	std::lock_guard lock(state_->mutex);
	if (state_->suspendCount == 0)
		return;
	--state_->suspendCount;
	state_->changed.notify_all();
}

void TimerSource::suspend()
{
	std::unique_lock lock(state_->mutex);
	++state_->suspendCount;
	// A tick under way finishes before suspend returns (unless the tick
	// itself suspends), so the owner may change what ticks read.
	if (thread_.get_id() != std::this_thread::get_id())
		state_->tickDone.wait(lock, [this] { return !state_->ticking; });
}

void TimerSource::cancel()
{
	std::unique_lock lock(state_->mutex);
	state_->cancelled = true;
	state_->changed.notify_all();
	if (thread_.get_id() == std::this_thread::get_id())
		return;
	state_->tickDone.wait(lock, [this] { return !state_->ticking; });
}

bool TimerSource::isCancelled() const
{
	std::lock_guard lock(state_->mutex);
	return state_->cancelled;
}

bool TimerSource::isRunning() const
{
	std::lock_guard lock(state_->mutex);
	return !state_->cancelled && state_->suspendCount == 0;
}

} // namespace kel::dispatch
