#include "WorkerPool.h"

#include <algorithm>

namespace tobrix_logger::detail {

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
	workerIds_.reserve(workerCount);
	for (unsigned int i = 0; i < workerCount; i++) {
		std::thread worker(&WorkerPool::work, this);
		workerIds_.push_back(worker.get_id());
		// The workers live as long as the process.
		worker.detach();
	}
}

// Told by thread id, not by a thread_local flag: a thread_local in a
// library that is loaded with dlopen, as the plug-ins are, is dynamic TLS,
// whose blocks ThreadSanitizer's runtime now and then takes for ones of a
// different layout and dies on.
bool WorkerPool::isWorker() const
{
	return std::find(workerIds_.begin(), workerIds_.end(), std::this_thread::get_id()) != workerIds_.end();
}

void WorkerPool::run(const std::function<void()> &job)
{
	if (isWorker()) {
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
