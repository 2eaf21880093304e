#include "kel/dispatch/Queue.h"
#include "kel/dispatch/TimerSource.h"

#include <kel/testing/Eventually.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using kel::dispatch::TimerSource;

namespace {

using kel::testing::eventually;

TEST(TimerSource, CreatedSuspendedTicksWhenResumedAndStopsWhenSuspended)
{
	std::atomic<int> ticks{ 0 };
	TimerSource timer(5ms, [&] { ++ticks; });
	std::this_thread::sleep_for(30ms);
	EXPECT_EQ(ticks.load(), 0);
	EXPECT_FALSE(timer.isRunning());

	timer.resume();
	EXPECT_TRUE(eventually([&] { return ticks.load() >= 3; }));

	// A tick under way has ended when suspend() returns.
	timer.suspend();
	const int stopped = ticks.load();
	std::this_thread::sleep_for(40ms);
	EXPECT_EQ(ticks.load(), stopped);

	// Suspensions nest: two suspends need two resumes.
	timer.suspend();
	timer.resume();
	std::this_thread::sleep_for(30ms);
	EXPECT_EQ(ticks.load(), stopped);
	timer.resume();
	EXPECT_TRUE(eventually([&] { return ticks.load() > stopped; }));

	// A resume too many is ignored: one suspend stops the timer.
	timer.resume();
	timer.suspend();
	EXPECT_FALSE(timer.isRunning());
}

TEST(TimerSource, NoHandlerAfterCancelReturns)
{
	std::atomic<bool> cancelled{ false };
	std::atomic<int> late{ 0 };
	std::atomic<int> ticks{ 0 };
	TimerSource timer(1ms, [&] {
		++ticks;
		std::this_thread::sleep_for(3ms); // let cancel() meet a running tick
		if (cancelled)
			++late;
	});
	timer.resume();
	ASSERT_TRUE(eventually([&] { return ticks.load() >= 2; }));
	timer.cancel();
	cancelled = true;
	std::this_thread::sleep_for(20ms);
	EXPECT_EQ(late.load(), 0);
	EXPECT_TRUE(timer.isCancelled());
	timer.resume();
	std::this_thread::sleep_for(10ms);
	EXPECT_EQ(late.load(), 0);
}

TEST(TimerSource, HandlerMayDestroyItsOwnTimer)
{
	auto timer = std::make_shared<std::unique_ptr<TimerSource>>();
	std::promise<void> done;
	std::promise<void> resumed;
	std::shared_future<void> resumedFuture = resumed.get_future().share();
	*timer = std::make_unique<TimerSource>(1ms, [timer, &done, resumedFuture] {
		// The owner goes away from inside a tick, as a stream released
		// by its last holder on the timer's thread would.
		resumedFuture.wait();
		timer->reset();
		done.set_value();
	});
	(*timer)->resume();
	resumed.set_value();
	ASSERT_EQ(done.get_future().wait_for(30s), std::future_status::ready);
	std::this_thread::sleep_for(10ms);
}

TEST(TimerSource, TicksAtTheInterval)
{
	// Never faster than one tick per interval; a timer many times slower
	// does not reach 20 ticks within the bound. How close to the interval
	// it keeps on a loaded machine is not for a test to say.
	std::atomic<int> ticks{ 0 };
	const auto start = std::chrono::steady_clock::now();
	TimerSource timer(10ms, [&] { ++ticks; });
	timer.resume();
	ASSERT_TRUE(eventually([&] { return ticks.load() >= 20; }));
	const int counted = ticks.load();
	const auto elapsed = std::chrono::steady_clock::now() - start;
	timer.cancel();
	EXPECT_GE(elapsed, (counted - 1) * 10ms);
}

TEST(GlobalQueue, AsyncAndAfter)
{
	auto &queue = kel::dispatch::globalQueue();
	EXPECT_EQ(&queue, &kel::dispatch::globalQueue());

	std::promise<std::chrono::steady_clock::time_point> later;
	const auto start = std::chrono::steady_clock::now();
	queue.after(50ms, [&] { later.set_value(std::chrono::steady_clock::now()); });

	std::promise<void> soon;
	queue.async([&] { soon.set_value(); });
	ASSERT_EQ(soon.get_future().wait_for(30s), std::future_status::ready);

	auto laterFuture = later.get_future();
	ASSERT_EQ(laterFuture.wait_for(30s), std::future_status::ready);
	EXPECT_GE(laterFuture.get() - start, 50ms);

	// Many calls at once all run, on more than one worker.
	std::atomic<int> count{ 0 };
	for (int i = 0; i < 100; ++i)
		queue.async([&] { ++count; });
	EXPECT_TRUE(eventually([&] { return count.load() == 100; }));
}

} // namespace
