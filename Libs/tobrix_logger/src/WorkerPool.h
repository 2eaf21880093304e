#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tobrix_logger::detail {

// The library's pool of worker threads. Every call into the library runs as
// one job on it while the caller waits, so jobs from many threads proceed in
// parallel on a bounded number of workers.
class WorkerPool
{
public:
	// The one pool of the process, made on first use with one worker per
	// logical processor. It is never destroyed: a call made while the
	// process ends still finds it.
	static WorkerPool &instance();

	// Runs job on a worker and returns when it has finished. A call from
	// one of the pool's own workers runs job at once.
	void run(const std::function<void()> &job);

private:
	struct Job;

	explicit WorkerPool(unsigned int workerCount);
	void work();
	bool isWorker() const;

	std::mutex mutex_;
	std::condition_variable wake_;
	std::deque<Job *> queue_;
	// Set before any job can be queued, never changed after.
	std::vector<std::thread::id> workerIds_;
};

} // namespace tobrix_logger::detail
