/*
 * Lets callers through once count of them have arrived, or once limit has passed since the first
 * arrival; after that every call returns at once.
 */
#include "AnswerGate.h"

AnswerGate::AnswerGate(int count, std::chrono::milliseconds limit)
	: count_(count), limit_(limit), open_(count <= 0)
{
}

void AnswerGate::arriveAndWait()
{
	std::unique_lock lock(mutex_);
	if (open_)
		return;
	if (!deadline_)
		deadline_ = std::chrono::steady_clock::now() + limit_;
	if (++arrived_ >= count_) {
		open_ = true;
		opened_.notify_all();
		return;
	}
	opened_.wait_until(lock, *deadline_, [this] { return open_; });
	// Woken by the deadline, the first caller to time out opens the gate for all others.
	if (!open_) {
		open_ = true;
		opened_.notify_all();
	}
}
