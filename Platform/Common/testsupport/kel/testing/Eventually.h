#pragma once

#include <chrono>
#include <thread>

namespace kel::testing {

// How long a test waits for an event before it gives up: generous, since a
// loaded machine may hold any thread or process up for long. A wait ends as
// soon as its event comes, so only a failing test waits this long.
inline constexpr std::chrono::seconds kPatience{ 30 };

// Polls condition until it holds; false when limit passed first.
template<typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = kPatience)
{
	const auto deadline = std::chrono::steady_clock::now() + limit;
	while (!condition()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

} // namespace kel::testing
