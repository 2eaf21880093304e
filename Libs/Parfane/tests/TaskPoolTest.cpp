/*
 * Tests Parfane::TaskPool and its TaskBinder. They check that the pool runs at least two workers,
 * that each queued handler runs once with its body moved in, that destruction waits for running
 * tasks and drops queued ones, that a throwing handler is logged while the workers go on, and that
 * copying a binder throws. The Receiver subclasses count in atomics that the test thread reads
 * while the workers run, and eventually polls such a counter for up to 30 s.
 */
#include <Parfane/TaskPool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <new>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

struct Receiver {
	virtual ~Receiver() = default;
	virtual void Handle(std::vector<uint8_t> body) = 0;
};

struct Counter : Receiver {
	std::atomic<int> calls{ 0 };
	std::atomic<size_t> bytes{ 0 };
	void Handle(std::vector<uint8_t> body) override
	{
		bytes += body.size();
		++calls;
	}
};

template<typename Predicate>
bool eventually(Predicate predicate)
{
	const auto deadline = std::chrono::steady_clock::now() + 30s;
	while (!predicate()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(1ms);
	}
	return true;
}

TEST(TaskPool, WorkerCountIsAtLeastTwo)
{
	// Reported counts of 0 and 1 are raised to 2, while 8 is kept as given.
	for (auto [reported, expected] : { std::pair{ 0, 2 }, { 1, 2 }, { 2, 2 }, { 8, 8 } }) {
		Parfane::TaskPool pool(reported);
		EXPECT_EQ(pool.workerCount(), size_t(expected)) << reported;
	}
}

TEST(TaskPool, RunsEveryTaskWithItsBodyMovedIn)
{
	Counter counter;
	{
		Parfane::TaskPool pool(4);
		for (int i = 0; i < 200; ++i) {
			std::vector<uint8_t> body(i);
			const uint8_t *bytes = body.data();
			pool.enqueue(&Receiver::Handle, &counter, std::move(body));
			// i == 0 is skipped because an empty vector may give the same data() both before and
			// after the move, for example null.
			if (i > 0) {
				EXPECT_NE(bytes, body.data()); // moved, not copied
			}
		}
		ASSERT_TRUE(eventually([&] { return counter.calls.load() == 200; }));
	}
	// The body sizes run from 0 to 199, so the total is 199 * 200 / 2 = 19900.
	EXPECT_EQ(counter.bytes.load(), size_t(199 * 200 / 2));
}

struct Gate : Receiver {
	std::promise<void> entered;
	std::shared_future<void> open;
	std::atomic<int> started{ 0 };
	std::atomic<int> finished{ 0 };
	void Handle(std::vector<uint8_t>) override
	{
		// Only the first task to start fulfils entered, since setting a promise twice throws.
		if (started++ == 0)
			entered.set_value();
		open.wait();
		// The pause keeps both tasks running after the gate opens, so a destructor that did not
		// join them would return before finished reaches 2.
		std::this_thread::sleep_for(20ms);
		++finished;
	}
};

TEST(TaskPool, DestructionFinishesRunningTasksAndDropsQueuedOnes)
{
	Gate gate;
	std::promise<void> opener;
	gate.open = opener.get_future().share();
	auto entered = gate.entered.get_future();
	std::thread opening;
	bool sawStopping = false;
	{
		Parfane::TaskPool pool(2);
		// Two tasks occupy both workers; 100 more wait in the queue.
		for (int i = 0; i < 102; ++i)
			pool.enqueue(&Receiver::Handle, &gate, std::vector<uint8_t>(1));
		ASSERT_EQ(entered.wait_for(30s), std::future_status::ready);
		ASSERT_TRUE(eventually([&] { return gate.started.load() == 2; }));
		// The two go on only once the destructor has begun.
		opening = std::thread([&] {
			// The gate opens only once isStopping is true, so a worker that finishes its task sees
			// STOPPING and takes no queued task.
			sawStopping = eventually([&] { return pool.isStopping(); });
			opener.set_value();
		});
	}
	opening.join();
	EXPECT_TRUE(sawStopping);
	// The running ones completed before the destructor returned.
	EXPECT_EQ(gate.finished.load(), 2);
	// A started count of only 2 shows that the 100 queued tasks were dropped rather than run.
	EXPECT_EQ(gate.started.load(), 2);
}

struct Thrower : Receiver {
	std::atomic<int> calls{ 0 };
	void Handle(std::vector<uint8_t> body) override
	{
		++calls;
		// An empty body throws through the std::exception path, a one-byte body throws an int
		// through catch (...), and a two-byte body returns normally.
		if (body.empty())
			throw std::bad_alloc();
		if (body.size() == 1)
			throw 42;
	}
};

TEST(TaskPool, AThrowingHandlerIsLoggedAndThePoolGoesOn)
{
	const std::filesystem::path log = std::filesystem::path(std::getenv("KEL_TEST_TMP_ROOT")) / "pool.log";
	std::filesystem::remove(log);
	TobrixLogger_Init(0, log.c_str());

	Thrower thrower;
	{
		Parfane::TaskPool pool(2);
		pool.enqueue(&Receiver::Handle, &thrower, std::vector<uint8_t>());
		pool.enqueue(&Receiver::Handle, &thrower, std::vector<uint8_t>(1));
		pool.enqueue(&Receiver::Handle, &thrower, std::vector<uint8_t>(2));
		ASSERT_TRUE(eventually([&] { return thrower.calls.load() == 3; }));
		// The workers are still alive and take new work.
		pool.enqueue(&Receiver::Handle, &thrower, std::vector<uint8_t>(3));
		ASSERT_TRUE(eventually([&] { return thrower.calls.load() == 4; }));
	}
	TobrixLogger_Init(2, nullptr);

	std::stringstream text;
	text << std::ifstream(log).rdbuf();
	// The pool writes its failures at level 4, and the test expects those entries to be marked
	// [Danger].
	EXPECT_NE(text.str().find("[Danger]"), std::string::npos);
	EXPECT_NE(text.str().find("bad_alloc"), std::string::npos);
	// The thrown int carries no text, so it is logged as "unknown failure".
	EXPECT_NE(text.str().find("unknown failure"), std::string::npos);
}

TEST(TaskBinder, CopyingThrows)
{
	Counter counter;
	std::promise<void> promise;
	Parfane::detail::TaskBinder<Receiver> binder(&Receiver::Handle, &counter, std::vector<uint8_t>(3),
						    std::move(promise));
	try {
		// The copy constructor throws a const char*, which the catch below receives.
		Parfane::detail::TaskBinder<Receiver> copy(binder);
		FAIL() << "copied";
	} catch (const char *text) {
		EXPECT_STREQ(text, "Copy constructor of Binder must not be called.");
	}
	// The original binder is still intact after the failed copy, and its three-byte body reaches
	// the counter.
	binder();
	EXPECT_EQ(counter.bytes.load(), 3u);
}

} // namespace
