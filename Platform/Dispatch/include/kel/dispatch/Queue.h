#pragma once

#include <chrono>
#include <functional>

namespace kel::dispatch {

// A process-wide concurrent work queue, like the platform's default-priority
// global queue: a few worker threads that run the calls handed to them, at
// once or after a delay. It lives until the process ends.
class Queue
{
public:
	virtual ~Queue() = default;

	// Runs work on a worker as soon as one is free.
	virtual void async(std::function<void()> work) = 0;
	// Runs work on a worker once delay has passed.
	virtual void after(std::chrono::nanoseconds delay, std::function<void()> work) = 0;
};

Queue &globalQueue();

} // namespace kel::dispatch
