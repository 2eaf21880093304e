#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

// One received audio chunk in the ring. Its storage is kept and reused when
// the slot is filled again, so a steady stream does not allocate.
struct RingBufferSlot {
	int64_t _readOffset = 0;
	int64_t _length = 0;
	std::vector<uint8_t> _bytes;
};

// The store of received audio between the link receiver (writer) and the
// audio server's I/O cycle (reader).
//
// The chunks that can be read are those in the slots from the read index up
// to, not including, the write index: the ring is empty when both are equal
// and full when the slot after the write index is the read index, so at most
// 31 chunks wait. The writer only ever fills the slot at the write index and
// the reader only ever reads a slot before it, so the two never touch the
// same bytes. A chunk that has been read out whole gives its slot back at
// once.
class RingBuffer
{
public:
	static constexpr int64_t kSlotCount = 32;

	RingBuffer() = default;
	RingBuffer(const RingBuffer &) = delete;
	RingBuffer &operator=(const RingBuffer &) = delete;

	// Stores one chunk. While the ring is full the chunk stays in the slot at
	// the write index, where the next chunk overwrites it.
	void put_data(const std::vector<uint8_t> &chunk);

	// Fills exactly count bytes at destination: waiting chunks first, zeros
	// (silence) for whatever is missing. Allocates nothing and never waits
	// for a chunk being stored.
	void pop_data(uint8_t *destination, int64_t count);

	// For tests and diagnostics.
	int64_t readIndex() const;
	int64_t writeIndex() const;

private:
	static int64_t next(int64_t index) { return (index + 1) % kSlotCount; }

	int64_t _readIndex = 0;
	int64_t _writeIndex = 0;
	std::array<RingBufferSlot, kSlotCount> _slots;
	mutable std::mutex _indexMutex;
	std::mutex _readerMutex;
	std::mutex _writerMutex;
};
