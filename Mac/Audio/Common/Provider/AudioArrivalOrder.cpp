/*
 * Arrived only queues a body under the queue lock. AudioProc and StoreWaiting take the store lock
 * first, so bodies reach the target one at a time, oldest first.
 */
#include "AudioArrivalOrder.h"

void AudioArrivalOrder::Arrived(std::vector<uint8_t> body)
{
	std::lock_guard lock(_queueMutex);
	_waiting.push_back(std::move(body));
}

void AudioArrivalOrder::AudioProc(std::vector<uint8_t>)
{
	std::lock_guard store(_storeMutex);
	std::vector<uint8_t> body;
	{
		std::lock_guard lock(_queueMutex);
		if (_waiting.empty())
			return;
		body = std::move(_waiting.front());
		_waiting.pop_front();
	}
	_target.AudioProc(std::move(body));
}

void AudioArrivalOrder::StoreWaiting()
{
	std::lock_guard store(_storeMutex);
	std::deque<std::vector<uint8_t>> waiting;
	{
		std::lock_guard lock(_queueMutex);
		// Swapping out the whole queue lets Arrived go on while the batch is stored.
		waiting.swap(_waiting);
	}
	for (std::vector<uint8_t> &body : waiting)
		_target.AudioProc(std::move(body));
}
