#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace kel::dispatch {

// A repeating timer, like the platform's dispatch timer source: its handler
// runs on a thread of its own, one tick at a time, every interval from the
// start time on. It is created suspended; resume() and suspend() nest, so a
// timer ticks only when it was resumed as often as it was suspended (the
// creation counts as one suspension). A resume with nothing left to resume
// is ignored. Ticks missed while the handler ran long or the timer was
// suspended are not made up: the next one comes at the next interval.
class TimerSource
{
public:
	using Handler = std::function<void()>;

	TimerSource(std::chrono::nanoseconds interval, Handler handler);
	// Cancels the timer.
	~TimerSource();

	TimerSource(const TimerSource &) = delete;
	TimerSource &operator=(const TimerSource &) = delete;

	void resume();
	// When it returns, no tick is running (unless called from the handler).
	void suspend();

	// Stops the timer for good. When cancel() returns, the handler is not
	// running and will not run again (called from the handler itself, the
	// current tick finishes after it returns, and no other follows).
	void cancel();

	bool isCancelled() const;
	bool isRunning() const;

private:
	struct State;

	// Shared with the timer thread, so that a handler may destroy the
	// timer it runs on.
	std::shared_ptr<State> state_;
	std::thread thread_;
};

} // namespace kel::dispatch
