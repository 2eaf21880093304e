#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

// Holds the answers back until a number of inquiries have arrived, so that a
// test sees whether a client asks its groups at once without counting on how
// fast the machine is. The gate opens for good once that many have arrived,
// or once the limit has passed since the first of them: a client that asks
// one group after another is then answered late, and its answers follow its
// arrivals.
class AnswerGate
{
public:
	// count 0: never closed.
	AnswerGate(int count, std::chrono::milliseconds limit);

	// Counts one arrival and waits until the gate is open.
	void arriveAndWait();

private:
	const int count_;
	const std::chrono::milliseconds limit_;
	std::mutex mutex_;
	std::condition_variable opened_;
	int arrived_ = 0;
	std::optional<std::chrono::steady_clock::time_point> deadline_;
	bool open_ = false;
};
