/*
 * Tests RingBuffer's put_data and pop_data, first as a table of cases and then with a writer and a
 * reader running at once. Each case is a list of steps run in order on a new ring: a Put stores a
 * chunk, a Pop asks for a count of bytes and checks them (zero bytes mean silence), and an Indices
 * step checks readIndex and writeIndex. The concurrent test writes rising 32-bit counters and
 * checks that what it reads never goes backwards.
 */
#include "Provider/RingBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <variant>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A chunk of n bytes whose values count up from first.
Bytes chunk(size_t n, uint8_t first)
{
	Bytes bytes(n);
	for (size_t i = 0; i < n; i++)
		bytes[i] = uint8_t(first + i);
	return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
	Bytes all;
	for (const Bytes &part : parts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

Bytes part(const Bytes &bytes, size_t from, size_t n)
{
	// Copies n bytes starting at from; from + n must not pass the end of bytes.
	return Bytes(bytes.begin() + long(from), bytes.begin() + long(from + n));
}

struct Put {
	Bytes chunk;
};
struct Pop {
	int64_t count;
	Bytes expected; // the bytes the call must deliver
};
struct Indices {
	int64_t read;
	int64_t write;
};
using Step = std::variant<Put, Pop, Indices>;

struct RingCase {
	const char *name;
	std::vector<Step> steps;
};

// Values wrap at 256, so k1000 runs 1..255, then 0, 1, … and holds zero bytes that are data, not
// silence.
const Bytes k1000 = chunk(1000, 1);
const Bytes k300a = chunk(300, 10);
const Bytes k300b = chunk(300, 100);
const Bytes k100 = chunk(100, 200);

std::vector<RingCase> ringCases()
{
	std::vector<RingCase> cases = {
		{ "new buffer reads silence and stays empty",
		  { Pop{ 600, Bytes(600, 0) }, Indices{ 0, 0 }, Pop{ 600, Bytes(600, 0) }, Indices{ 0, 0 } } },
		{ "first chunk after start-up is not lost",
		  { Pop{ 600, Bytes(600, 0) }, Put{ k300a }, Pop{ 600, concat({ k300a, Bytes(300, 0) }) } } },
		{ "large chunk is handed out over two calls",
		  { Put{ k1000 },
		    Pop{ 600, part(k1000, 0, 600) },
		    Pop{ 600, concat({ part(k1000, 600, 400), Bytes(200, 0) }) },
		    Indices{ 1, 1 },
		    Put{ k100 },
		    Pop{ 600, concat({ k100, Bytes(500, 0) }) } } },
		{ "two chunks in one call, first chunk first",
		  { Put{ k300a }, Put{ k300b }, Pop{ 600, concat({ k300a, k300b }) }, Indices{ 2, 2 } } },
		{ "an empty chunk ends the call that reaches it",
		  { Put{ k300a }, Put{ Bytes{} }, Put{ k300b },
		    Pop{ 600, concat({ k300a, Bytes(300, 0) }) },
		    Pop{ 600, concat({ k300b, Bytes(300, 0) }) } } },
		{ "a count of 0 changes nothing",
		  { Put{ k300a }, Pop{ 0, Bytes{} }, Indices{ 0, 1 }, Pop{ 300, k300a } } },
	};

	// Fill the ring: 31 chunks wait, later ones are lost until the reader
	// gives a slot back; the one stored then becomes readable.
	RingCase full{ "a full ring loses chunks until the reader moves on", {} };
	// With 31 chunks stored, writeIndex is 31 and further puts are dropped. After one pop gives a
	// slot back, the next put wraps writeIndex to 0, so the indices run modulo 32 with one slot
	// always left free.
	for (int i = 0; i < 31; i++)
		full.steps.push_back(Put{ Bytes(4, uint8_t(i + 1)) });
	full.steps.push_back(Indices{ 0, 31 });
	full.steps.push_back(Put{ Bytes(4, 0xA0) });
	full.steps.push_back(Put{ Bytes(4, 0xA1) });
	full.steps.push_back(Indices{ 0, 31 });
	full.steps.push_back(Pop{ 4, Bytes(4, 1) });
	full.steps.push_back(Indices{ 1, 31 });
	full.steps.push_back(Put{ Bytes(4, 0xB0) });
	full.steps.push_back(Indices{ 1, 0 });
	// 30 unread chunks of 4 bytes plus the 0xB0 chunk give 124 bytes, and 8 bytes of silence
	// follow: a Pop of 132 bytes, after which readIndex also wraps to 0.
	Bytes rest;
	for (int i = 1; i < 31; i++)
		rest.insert(rest.end(), 4, uint8_t(i + 1));
	rest.insert(rest.end(), 4, 0xB0);
	rest.insert(rest.end(), 8, 0);
	full.steps.push_back(Pop{ int64_t(rest.size()), rest });
	full.steps.push_back(Indices{ 0, 0 });
	cases.push_back(full);
	return cases;
}

TEST(RingBuffer, EdgeCases)
{
	for (const RingCase &c : ringCases()) {
		SCOPED_TRACE(c.name);
		// A new ring for each case keeps the cases' indices independent.
		RingBuffer ring;
		size_t stepNumber = 0;
		for (const Step &step : c.steps) {
			SCOPED_TRACE(stepNumber++);
			if (auto put = std::get_if<Put>(&step)) {
				ring.put_data(put->chunk);
			} else if (auto pop = std::get_if<Pop>(&step)) {
				// Guard bytes around the destination catch writes out of range.
				Bytes buffer(size_t(pop->count) + 16, 0xEE);
				ring.pop_data(buffer.data() + 8, pop->count);
				EXPECT_EQ(part(buffer, 8, size_t(pop->count)), pop->expected);
				EXPECT_EQ(part(buffer, 0, 8), Bytes(8, 0xEE));
				EXPECT_EQ(part(buffer, size_t(pop->count) + 8, 8), Bytes(8, 0xEE));
			} else {
				const Indices &indices = std::get<Indices>(step);
				EXPECT_EQ(ring.readIndex(), indices.read);
				EXPECT_EQ(ring.writeIndex(), indices.write);
			}
		}
	}
}

// One writer and one reader at once: every byte that comes out is in the
// order it went in, and nothing but silence is ever made up.
TEST(RingBuffer, ConcurrentWriterAndReaderKeepOrder)
{
	RingBuffer ring;
	constexpr int kChunks = 4000;
	// 64 words make each chunk 256 bytes, so the reader's 400-byte calls split chunks across
	// calls.
	constexpr size_t kWords = 64; // 32-bit counters per chunk
	std::atomic<bool> writerDone{ false };

	std::thread writer([&] {
		// Counting from 1 means a word of 0 can only be silence.
		uint32_t counter = 1;
		Bytes bytes(kWords * 4);
		for (int i = 0; i < kChunks; i++) {
			for (size_t w = 0; w < kWords; w++, counter++)
				std::memcpy(bytes.data() + w * 4, &counter, 4);
			ring.put_data(bytes);
			// Yielding now and then lets the reader run between puts instead of after all of them.
			if (i % 16 == 0)
				std::this_thread::yield();
		}
		writerDone = true;
	});

	uint32_t last = 0;
	size_t received = 0;
	Bytes buffer(100 * 4);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	bool drained = false;
	while (!drained && std::chrono::steady_clock::now() < deadline) {
		// writerDone is read before the pop: if the writer had already finished and this pop still
		// ends in silence, nothing stored is left unread.
		const bool finalPass = writerDone;
		ring.pop_data(buffer.data(), int64_t(buffer.size()));
		bool sawSilence = false;
		for (size_t w = 0; w < buffer.size() / 4; w++) {
			uint32_t value;
			std::memcpy(&value, buffer.data() + w * 4, 4);
			if (value == 0) {
				sawSilence = true;
				continue;
			}
			ASSERT_FALSE(sawSilence) << "data after silence within one call";
			// Strictly rising rather than consecutive, since chunks put into a full ring are lost.
			ASSERT_GT(value, last) << "out of order";
			last = value;
			received++;
		}
		drained = finalPass && sawSilence;
	}
	writer.join();
	EXPECT_TRUE(drained);
	EXPECT_GT(received, 0u);
	// At most every written word, 4000 × 64 = 256000, can arrive; fewer if chunks were dropped.
	EXPECT_LE(received, size_t(kChunks) * kWords);
}

} // namespace
