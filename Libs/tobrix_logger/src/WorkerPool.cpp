#include "WorkerPool.h"

#include <algorithm>

namespace tobrix_logger::detail {

namespace {

thread_local bool insideWorker = false;

} // namespace

// Lives on the caller's stack. The worker signals completion while holding
// the job's mutex, so the caller cannot leave (and free the job) before the
// worker has let go of it.
struct WorkerPool::Job {
	const std::function<void()> *function = nullptr;
	std::mutex mutex;
	std::condition_variable finished;
	bool done = false;
};

WorkerPool &WorkerPool::instance()
{
	static WorkerPool *pool = new WorkerPool(std::max(1u, std::thread::hardware_concurrency()));
	return *pool;
}

WorkerPool::WorkerPool(unsigned int workerCount)
{
	workers_.reserve(workerCount);
	for (unsigned int i = 0; i < workerCount; i++) {
		workers_.emplace_back(&WorkerPool::work, this);
		// The workers live as long as the process.
		workers_.back().detach();
	}
}

void WorkerPool::run(const std::function<void()> &job)
{
	if (insideWorker) {
		job();
		return;
	}

	Job entry;
	entry.function = &job;
	{
		std::lock_guard lock(mutex_);
		queue_.push_back(&entry);
	}
	wake_.notify_one();
	std::unique_lock lock(entry.mutex);
	entry.finished.wait(lock, [&entry] { return entry.done; });
}

void WorkerPool::work()
{
	insideWorker = true;
	for (;;) {
		Job *job;
		{
			std::unique_lock lock(mutex_);
			wake_.wait(lock, [this] { return !queue_.empty(); });
			job = queue_.front();
			queue_.pop_front();
		}
		// Jobs never throw: the line writer reports nothing.
		(*job->function)();
		std::lock_guard lock(job->mutex);
		job->done = true;
		job->finished.notify_one();
	}
}

} // namespace tobrix_logger::detail
