/*
 * A process-wide timed work queue. A fixed set of detached worker threads share one mutex-guarded
 * min-heap of jobs, ordered by due time and then by submission order. async is after with zero
 * delay. Each worker sleeps until the earliest job is due, takes it, and runs it with the lock
 * released.
 */
#include "kel/dispatch/Queue.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace kel::dispatch {

namespace {

class GlobalQueue : public Queue
{
public:
	GlobalQueue()
	{
		// Between 2 and 8 workers. A hardware_concurrency of 0, meaning unknown, also gives 2.
		const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
		for (unsigned i = 0; i < workers; ++i)
			std::thread([this] { work(); }).detach();
	}

	void async(std::function<void()> work) override
	{
		after(std::chrono::nanoseconds(0), std::move(work));
	}

	void after(std::chrono::nanoseconds delay, std::function<void()> work) override
	{
		if (!work)
			return;
		{
			std::lock_guard lock(mutex_);
			// Negative delays are clamped to now. order_ breaks ties, so jobs due at the same
			// instant run in submission order.
			jobs_.push({ std::chrono::steady_clock::now() + std::max(delay, std::chrono::nanoseconds(0)),
				     order_++, std::move(work) });
		}
		changed_.notify_one();
	}

private:
	struct Job {
		std::chrono::steady_clock::time_point when;
		uint64_t order;
		std::function<void()> work;

		bool operator>(const Job &other) const
		{
			return when != other.when ? when > other.when : order > other.order;
		}
	};

	void work()
	{
		std::unique_lock lock(mutex_);
		for (;;) {
			if (jobs_.empty()) {
				changed_.wait(lock);
				continue;
			}
			const auto when = jobs_.top().when;
			if (std::chrono::steady_clock::now() < when) {
				changed_.wait_until(lock, when);
				continue;
			}
			// top() is const, so the job is moved out through a cast and popped at once, before
			// the heap is touched again.
			auto job = std::move(const_cast<Job &>(jobs_.top()));
			jobs_.pop();
			// Another worker may now wait for the next job.
			changed_.notify_one();
			lock.unlock();
			job.work();
			// Destroys the captured state before relocking, so a destructor that queues more work
			// does not block on mutex_.
			job.work = nullptr;
			lock.lock();
		}
	}

	std::mutex mutex_;
	std::condition_variable changed_;
	std::priority_queue<Job, std::vector<Job>, std::greater<Job>> jobs_;
	uint64_t order_ = 0;
};

} // namespace

Queue &globalQueue()
{
	// Never destroyed: its detached workers may run until the process ends.
	static Queue *queue = new GlobalQueue;
	return *queue;
}

} // namespace kel::dispatch
