#include "RingBuffer.h"

#include <algorithm>
#include <cstring>

void RingBuffer::put_data(const std::vector<uint8_t> &chunk)
{
	std::lock_guard writer(_writerMutex);

	// The slot at the write index is never readable, so the reader cannot
	// be looking at it while it is refilled.
	RingBufferSlot &slot = _slots[_writeIndex];
	slot._readOffset = 0;
	slot._bytes.assign(chunk.begin(), chunk.end());
	slot._length = int64_t(chunk.size());

	std::lock_guard index(_indexMutex);
	if (next(_writeIndex) != _readIndex)
		_writeIndex = next(_writeIndex);
}

void RingBuffer::pop_data(uint8_t *destination, int64_t count)
{
	if (count <= 0)
		return;

	std::lock_guard reader(_readerMutex);
	int64_t writeIndex;
	{
		std::lock_guard index(_indexMutex);
		writeIndex = _writeIndex;
	}
	// Chunks in the slots from the read index up to the write index are
	// whole: the writer never touches them.
	while (count > 0 && _readIndex != writeIndex) {
		RingBufferSlot &slot = _slots[_readIndex];
		const bool hadBytes = !slot._bytes.empty();
		const int64_t k = std::min(count, slot._length - slot._readOffset);
		if (k > 0) {
			std::memcpy(destination, slot._bytes.data() + slot._readOffset, size_t(k));
			slot._readOffset += k;
			destination += k;
			count -= k;
		}
		if (slot._readOffset < slot._length)
			break; // the call is served; the chunk goes on next time

		// Used up: clear it and hand the slot back to the writer.
		std::fill(slot._bytes.begin(), slot._bytes.end(), uint8_t(0));
		slot._readOffset = 0;
		slot._length = 0;
		{
			std::lock_guard index(_indexMutex);
			_readIndex = next(_readIndex);
			writeIndex = _writeIndex;
		}
		// An empty chunk ends the call; the chunks behind it go to the next.
		if (!hadBytes)
			break;
	}
	// Whatever did not arrive is silence.
	if (count > 0)
		std::memset(destination, 0, size_t(count));
}

int64_t RingBuffer::readIndex() const
{
	std::lock_guard index(_indexMutex);
	return _readIndex;
}

int64_t RingBuffer::writeIndex() const
{
	std::lock_guard index(_indexMutex);
	return _writeIndex;
}
