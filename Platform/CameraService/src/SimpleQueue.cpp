/*
 * Implements a bounded first-in, first-out queue of untyped element pointers behind a C interface.
 * CMSimpleQueueCreate fixes the capacity. Enqueue, dequeue and count find the object through
 * queueOf and then work on its element list under the object's mutex, so threads may share one
 * queue. The queue holds only the pointers and never reads what they point to. Full, empty and
 * missing queues are reported through status codes or a null return, without blocking.
 */
#include "MediaTypes.h"

__CMSimpleQueue::__CMSimpleQueue(int32_t size)
	: Object(type()), capacity(size)
{
}

CFTypeID __CMSimpleQueue::type()
{
	// The function-local static registers the type on the first call only; later calls reuse the
	// id that queueOf checks against.
	static const CFTypeID id = kel::cf::registerType("CMSimpleQueue");
	return id;
}

namespace {

__CMSimpleQueue *queueOf(CMSimpleQueueRef queue)
{
	return const_cast<__CMSimpleQueue *>(kel::cf::cast<__CMSimpleQueue>(queue, __CMSimpleQueue::type()));
}

} // namespace

// The allocator is ignored. A capacity of 0 is accepted and gives a queue on which every enqueue
// reports full.
OSStatus CMSimpleQueueCreate(CFAllocatorRef, int32_t capacity, CMSimpleQueueRef *queueOut)
{
	if (!queueOut)
		return kCMSimpleQueueError_RequiredParameterMissing;
	*queueOut = nullptr;
	if (capacity < 0)
		return kCMSimpleQueueError_ParameterOutOfRange;
	*queueOut = new __CMSimpleQueue(capacity);
	return 0;
}

OSStatus CMSimpleQueueEnqueue(CMSimpleQueueRef queue, const void *element)
{
	__CMSimpleQueue *object = queueOf(queue);
	if (!object || !element)
		return kCMSimpleQueueError_RequiredParameterMissing;
	std::lock_guard lock(object->mutex);
	// With capacity 2 and two elements held, 2 >= 2, so the third enqueue is refused.
	if (object->elements.size() >= size_t(object->capacity))
		return kCMSimpleQueueError_QueueIsFull;
	object->elements.push_back(element);
	return 0;
}

// Enqueue refuses null elements, so a null return here means only an empty or missing queue.
const void *CMSimpleQueueDequeue(CMSimpleQueueRef queue)
{
	__CMSimpleQueue *object = queueOf(queue);
	if (!object)
		return nullptr;
	std::lock_guard lock(object->mutex);
	if (object->elements.empty())
		return nullptr;
	const void *element = object->elements.front();
	object->elements.pop_front();
	return element;
}

int32_t CMSimpleQueueGetCount(CMSimpleQueueRef queue)
{
	__CMSimpleQueue *object = queueOf(queue);
	if (!object)
		return 0;
	std::lock_guard lock(object->mutex);
	return int32_t(object->elements.size());
}

int32_t CMSimpleQueueGetCapacity(CMSimpleQueueRef queue)
{
	__CMSimpleQueue *object = queueOf(queue);
	return object ? object->capacity : 0;
}
