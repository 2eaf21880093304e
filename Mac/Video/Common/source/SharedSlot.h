#pragma once

// One shared pointer that threads replace and read at the same time: a
// reader takes its own reference and never waits for more than the copy of
// a pointer; whatever it then does with the object needs no lock.

#include <memory>
#include <mutex>

template<typename T>
class SharedSlot
{
public:
	std::shared_ptr<T> load() const
	{
		std::lock_guard lock(_mutex);
		return _pointer;
	}

	void store(std::shared_ptr<T> pointer)
	{
		{
			std::lock_guard lock(_mutex);
			_pointer.swap(pointer);
		}
		// The old object, if this was its last reference, goes here,
		// outside the lock.
	}

private:
	mutable std::mutex _mutex;
	std::shared_ptr<T> _pointer;
};
