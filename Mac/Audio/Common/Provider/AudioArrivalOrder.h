#pragma once

#include "KELCallbackObject.h"

#include <deque>
#include <mutex>
#include <vector>

// Keeps the AUDIO bodies of one connection in the order they arrived while
// the task pool still runs their handling on its workers.
//
// The receive loop hands each body in with Arrived() and then queues
// AudioProc() on the pool. Whichever worker runs an AudioProc() stores the
// oldest waiting body, and holds the store lock while it does, so the
// bodies reach the ring buffer one after the other in arrival order no
// matter in which order the workers get to run.
class AudioArrivalOrder : public KELCommunicator::CommunicatorCallback
{
public:
	explicit AudioArrivalOrder(kelaudio::KELCallbackObject &target) : _target(target) {}

	// Receive loop: one body, in arrival order.
	void Arrived(std::vector<uint8_t> body);

	// Pool worker: stores the oldest waiting body. The argument is unused:
	// the body was handed in by Arrived().
	void AudioProc(std::vector<uint8_t> unused) override;

	// Receive loop, once the pool is gone: stores, in order, every body
	// whose handling the pool dropped unrun.
	void StoreWaiting();

private:
	kelaudio::KELCallbackObject &_target;
	std::mutex _storeMutex; // held from taking a body until it is stored
	std::mutex _queueMutex; // guards _waiting
	std::deque<std::vector<uint8_t>> _waiting;
};
