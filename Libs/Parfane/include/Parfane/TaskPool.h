#pragma once

// A fixed pool of worker threads on which the receive loops of the plug-ins
// handle every message body, so that reading is never held up by a handler.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <tobrix_logger/TobrixLogger.h>

namespace Parfane {

namespace detail {

// One queued unit of work: calls one handler of a callback object with one
// message body. Moved, never copied.
template<typename Callback>
class TaskBinder
{
public:
	using Handler = void (Callback::*)(std::vector<uint8_t>);

	TaskBinder(Handler handler, Callback *object, std::vector<uint8_t> &&body,
		   std::promise<void> &&promise)
		: _handler(handler), _object(object), _body(std::move(body)),
		  _promise(std::move(promise))
	{
	}

	TaskBinder(TaskBinder &&) noexcept = default;
	TaskBinder &operator=(TaskBinder &&) noexcept = default;

	// Copying would duplicate a frame and its promise; refuse it loudly.
	TaskBinder(const TaskBinder &)
	{
		throw "Copy constructor of Binder must not be called.";
	}
	TaskBinder &operator=(const TaskBinder &) = delete;

	// The handler takes the body over; the binder keeps an empty vector.
	void operator()()
	{
		(_object->*_handler)(std::move(_body));
	}

private:
	Handler _handler;
	Callback *_object;
	std::vector<uint8_t> _body;
	std::promise<void> _promise;
};

} // namespace detail

class TaskPool
{
public:
	enum STATE : int {
		CREATED = 0,
		RUNNING = 1,
		STOPPING = 2,
	};

	explicit TaskPool(int hardwareThreads)
	{
		start(std::max(2, hardwareThreads));
	}

	TaskPool(const TaskPool &) = delete;
	TaskPool &operator=(const TaskPool &) = delete;

	~TaskPool()
	{
		stop();
	}

	size_t workerCount() const
	{
		std::lock_guard lock(_mutex);
		return _threads.size();
	}

	// True once the destructor has begun: no further task is started. May
	// be asked from a running task or while the destructor waits for one.
	bool isStopping() const
	{
		std::lock_guard lock(_mutex);
		return _state == STOPPING;
	}

	// Queues handler(body) on object. The promise is never fulfilled: the
	// future must not be waited on.
	template<typename Callback, typename Object>
	std::future<void> enqueue(void (Callback::*handler)(std::vector<uint8_t>),
				  Object *object, std::vector<uint8_t> &&body)
	{
		std::promise<void> promise;
		std::future<void> future = promise.get_future();
		auto binder = std::make_shared<detail::TaskBinder<Callback>>(
			handler, static_cast<Callback *>(object), std::move(body), std::move(promise));
		{
			std::lock_guard lock(_mutex);
			_tasks.emplace_back([binder = std::move(binder)] { (*binder)(); });
		}
		_wakeUp.notify_all();
		return future;
	}

private:
	using Task = std::function<void()>;

	void start(int workers)
	{
		std::lock_guard lock(_mutex);
		if (_state != CREATED)
			return;
		_state = RUNNING;
		_threads.clear();
		_threads.reserve(workers);
		try {
			for (int i = 0; i < workers; ++i)
				_threads.emplace_back([this] { work(); });
		} catch (...) {
			// The destructor will not run: end the workers already made.
			_state = STOPPING;
			_wakeUp.notify_all();
			for (auto &thread : _threads)
				thread.join();
			_threads.clear();
			throw;
		}
	}

	void stop()
	{
		{
			std::lock_guard lock(_mutex);
			_state = STOPPING;
		}
		_wakeUp.notify_all();
		for (auto &thread : _threads)
			thread.join();
		_threads.clear();
		std::deque<Task> dropped;
		std::lock_guard lock(_mutex);
		dropped.swap(_tasks);
	}

	void work()
	{
		for (;;) {
			Task task;
			{
				std::unique_lock lock(_mutex);
				_wakeUp.wait(lock, [this] { return _state == STOPPING || !_tasks.empty(); });
				if (_state == STOPPING)
					return;
				task = std::move(_tasks.front());
				_tasks.pop_front();
			}
			run(task);
		}
	}

	// A handler that throws (a memory shortage while copying a frame, for
	// one) must not end the host program: log it and go on.
	static void run(Task &task)
	{
		try {
			task();
		} catch (const std::exception &error) {
			logFailure(error.what());
		} catch (const char *text) {
			logFailure(text ? text : "unknown failure");
		} catch (...) {
			logFailure("unknown failure");
		}
	}

	static void logFailure(const char *text)
	{
		try {
			TobrixLogger_Write(4, text, __FILE__, __LINE__, "TaskPool");
		} catch (...) {
		}
	}

	mutable std::mutex _mutex;
	std::deque<Task> _tasks;
	STATE _state = CREATED;
	std::condition_variable _wakeUp;
	std::vector<std::thread> _threads;
};

} // namespace Parfane
