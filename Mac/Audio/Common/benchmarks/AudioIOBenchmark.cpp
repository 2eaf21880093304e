// The cost of one I/O cycle's read against a plain copy of the same bytes,
// whether the read allocates, and the delay from a block's arrival on the
// socket to its first sample leaving 'read'.

#include <AudioServer/PlugInHost.h>

#include <kel/testbed/AudioPattern.h>
#include <kel/standins/LinkPeer.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

using namespace std::chrono;
using kel::audioserver::PlugInHost;
namespace pattern = kel::testbed::audiopattern;

// Counts the operator new calls of each thread, the bundle's included (the
// library's operator delete frees with free()).
static thread_local uint64_t tAllocations = 0;

void *operator new(size_t size)
{
	tAllocations++;
	if (void *memory = std::malloc(size ? size : 1))
		return memory;
	throw std::bad_alloc();
}

namespace {

constexpr UInt32 kFrames = 512;
constexpr size_t kBytes = kFrames * 4;
constexpr AudioObjectID kDevice = 3;

PlugInHost &host()
{
	static PlugInHost *shared = [] {
		std::string error;
		PlugInHost *loaded = PlugInHost::load(KEL_AUDIO_PLUGIN_PATH, &error).release();
		if (!loaded) {
			std::fprintf(stderr, "cannot load the bundle: %s\n", error.c_str());
			std::abort();
		}
		return loaded;
	}();
	return *shared;
}

std::unique_ptr<kel::standins::LinkPeer> connect()
{
	for (int i = 0; i < 500; i++) {
		try {
			return kel::standins::LinkPeer::connectTcp("127.0.0.1", "18401");
		} catch (const std::exception &) {
			std::this_thread::sleep_for(10ms);
		}
	}
	return nullptr;
}

// A plain copy of bytes another thread has just written, as the ring's
// chunks are, in batches taken after the same pause as the reads below.
void BM_Memcpy2048FromAnotherThread(benchmark::State &state)
{
	constexpr int kBatch = 31;
	std::vector<std::vector<uint8_t>> chunks(kBatch, std::vector<uint8_t>(kBytes));
	std::vector<uint8_t> to(kBytes);
	uint8_t value = 1;
	for (auto _ : state) {
		std::thread writer([&] {
			for (auto &chunk : chunks)
				std::memset(chunk.data(), value, kBytes);
		});
		writer.join();
		value++;
		std::this_thread::sleep_for(2ms);
		const auto start = steady_clock::now();
		for (auto &chunk : chunks) {
			std::memcpy(to.data(), chunk.data(), kBytes);
			benchmark::DoNotOptimize(to.data());
			benchmark::ClobberMemory();
		}
		state.SetIterationTime(duration<double>(steady_clock::now() - start).count() / kBatch);
	}
}
BENCHMARK(BM_Memcpy2048FromAnotherThread)->UseManualTime()->Iterations(300);

void BM_Memcpy2048(benchmark::State &state)
{
	std::vector<uint8_t> from(kBytes, 1);
	std::vector<uint8_t> to(kBytes);
	for (auto _ : state) {
		std::memcpy(to.data(), from.data(), kBytes);
		benchmark::DoNotOptimize(to.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_Memcpy2048);

// One 'read' of 512 frames with nothing received: the silence path.
void BM_DoIOOperationRead512Silence(benchmark::State &state)
{
	if (host().startIO() != kAudioHardwareNoError) {
		state.SkipWithError("StartIO failed");
		return;
	}
	const AudioServerPlugInDriverInterface &table = host().table();
	AudioServerPlugInIOCycleInfo cycle{};
	std::vector<uint8_t> buffer(kBytes);
	const uint64_t before = tAllocations;
	for (auto _ : state) {
		table.DoIOOperation(host().driver(), kDevice, 4, 1, kAudioServerPlugInIOOperationReadInput, kFrames,
				    &cycle, buffer.data(), nullptr);
		benchmark::DoNotOptimize(buffer.data());
	}
	state.counters["allocations_per_call"] = double(tAllocations - before) / double(state.iterations());
	host().stopIO();
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_DoIOOperationRead512Silence);

// One 'read' of 512 frames that copies received samples: before each batch
// (not timed) the sender fills the ring with 31 blocks of 512 frames, then
// 31 reads are timed; the time shown is that of one read.
void BM_DoIOOperationRead512(benchmark::State &state)
{
	if (host().startIO() != kAudioHardwareNoError) {
		state.SkipWithError("StartIO failed");
		return;
	}
	auto sender = connect();
	if (!sender) {
		host().stopIO();
		state.SkipWithError("no connection");
		return;
	}
	constexpr int kBatch = 31;
	const AudioServerPlugInDriverInterface &table = host().table();
	AudioServerPlugInIOCycleInfo cycle{};
	std::vector<uint8_t> buffer(kBytes);
	uint64_t frame = 1;
	uint64_t calls = 0;
	uint64_t callsWithData = 0;
	uint64_t allocations = 0;
	uint64_t acks = 0;
	double firstCallNs = 0; // the first read after the pause
	double laterCallsNs = 0;
	for (auto _ : state) {
		for (int i = 0; i < kBatch; i++, frame += kFrames)
			sender->communicator().SendAudio(pattern::block(frame, kFrames));
		acks += kBatch;
		sender->waitForAcks(acks, 5s);
		std::this_thread::sleep_for(2ms); // the pool stores what was acknowledged

		const uint64_t before = tAllocations;
		const auto start = steady_clock::now();
		steady_clock::time_point afterFirst;
		for (int i = 0; i < kBatch; i++) {
			table.DoIOOperation(host().driver(), kDevice, 4, 1, kAudioServerPlugInIOOperationReadInput,
					    kFrames, &cycle, buffer.data(), nullptr);
			benchmark::DoNotOptimize(buffer.data());
			callsWithData += buffer[0] != 0;
			if (i == 0)
				afterFirst = steady_clock::now();
		}
		const auto end = steady_clock::now();
		allocations += tAllocations - before;
		calls += kBatch;
		firstCallNs += duration<double, std::nano>(afterFirst - start).count();
		laterCallsNs += duration<double, std::nano>(end - afterFirst).count() / (kBatch - 1);
		state.SetIterationTime(duration<double>(end - start).count() / kBatch);
	}
	host().stopIO();
	sender.reset();
	state.counters["allocations_per_call"] = double(allocations) / double(calls);
	state.counters["calls_with_data"] = double(callsWithData) / double(calls);
	state.counters["first_call_ns"] = firstCallNs / double(state.iterations());
	state.counters["later_calls_ns"] = laterCallsNs / double(state.iterations());
}
BENCHMARK(BM_DoIOOperationRead512)->UseManualTime()->Iterations(300);

// Real-time I/O at 512 frames a cycle while the sender sends a 480-frame
// block every 10 ms; for each block, the time from its send to the cycle
// that hands out its first frame.
void BM_ArrivalToReadDelay(benchmark::State &state)
{
	for (auto _ : state) {
		if (host().startIO() != kAudioHardwareNoError) {
			state.SkipWithError("StartIO failed");
			return;
		}
		auto sender = connect();
		if (!sender) {
			host().stopIO();
			state.SkipWithError("no connection");
			return;
		}
		constexpr int kBlocks = 300;
		constexpr uint64_t kBlockFrames = 480;
		std::vector<steady_clock::time_point> sent(kBlocks);
		std::vector<steady_clock::time_point> heard(kBlocks);
		std::mutex sentMutex;
		std::thread feeder([&] {
			auto next = steady_clock::now();
			for (int block = 0; block < kBlocks; block++) {
				{
					std::lock_guard lock(sentMutex);
					sent[size_t(block)] = steady_clock::now();
				}
				sender->communicator().SendAudio(pattern::block(uint64_t(block) * kBlockFrames + 1,
										kBlockFrames));
				next += 10ms;
				std::this_thread::sleep_until(next);
			}
		});

		const auto period = duration<double>(double(kFrames) / 48000.0);
		auto next = steady_clock::now();
		std::vector<uint8_t> input;
		int heardBlocks = 0;
		const auto end = next + seconds(5);
		while (heardBlocks < kBlocks && steady_clock::now() < end) {
			next += duration_cast<steady_clock::duration>(period);
			std::this_thread::sleep_until(next);
			host().runCycle(kFrames, input);
			const auto now = steady_clock::now();
			for (const auto &number : pattern::frames(input.data(), input.size())) {
				if (number && *number > 0 && (*number - 1) % kBlockFrames == 0) {
					const size_t block = size_t((*number - 1) / kBlockFrames);
					if (block < heard.size()) {
						heard[block] = now;
						heardBlocks++;
					}
				}
			}
		}
		feeder.join();
		host().stopIO();
		sender.reset();

		std::vector<double> delays;
		std::lock_guard lock(sentMutex);
		for (int block = 10; block < kBlocks; block++) // after start-up
			if (heard[size_t(block)] != steady_clock::time_point{})
				delays.push_back(duration<double, std::milli>(heard[size_t(block)] - sent[size_t(block)]).count());
		std::sort(delays.begin(), delays.end());
		const double cycleMs = 1000.0 * kFrames / 48000.0;
		if (delays.empty()) {
			state.SkipWithError("no block was heard");
			return;
		}
		double sum = 0;
		for (double delay : delays)
			sum += delay;
		state.counters["blocks_heard"] = double(heardBlocks);
		state.counters["delay_mean_ms"] = sum / double(delays.size());
		state.counters["delay_p99_ms"] = delays[delays.size() * 99 / 100];
		state.counters["delay_max_ms"] = delays.back();
		state.counters["delay_mean_cycles"] = sum / double(delays.size()) / cycleMs;
		state.counters["delay_max_cycles"] = delays.back() / cycleMs;
	}
}
BENCHMARK(BM_ArrivalToReadDelay)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
