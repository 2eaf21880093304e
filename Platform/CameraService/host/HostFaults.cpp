/*
 * Collects fault texts reported from any thread into one process-wide record guarded by a mutex,
 * and passes each one to an optional handler.
 */
#include "kel/camera/HostFaults.h"

#include <mutex>

namespace kel::camera {

namespace {

struct FaultRecord {
	std::mutex mutex;
	std::vector<std::string> faults;
	std::function<void(const std::string &)> handler;
};

FaultRecord &record()
{
	static auto *state = new FaultRecord; // lives until exit: plug-in threads may report late
	return *state;
}

} // namespace

void reportFault(const std::string &text)
{
	std::function<void(const std::string &)> handler;
	{
		std::lock_guard lock(record().mutex);
		record().faults.push_back(text);
		handler = record().handler;
	}
	// The handler is copied under the lock and called outside it, so it can itself call faults or
	// reportFault without deadlocking on the same mutex.
	if (handler)
		handler(text);
}

std::vector<std::string> faults()
{
	std::lock_guard lock(record().mutex);
	return record().faults;
}

void clearFaults()
{
	std::lock_guard lock(record().mutex);
	record().faults.clear();
}

void setFaultHandler(std::function<void(const std::string &)> handler)
{
	std::lock_guard lock(record().mutex);
	record().handler = std::move(handler);
}

} // namespace kel::camera
