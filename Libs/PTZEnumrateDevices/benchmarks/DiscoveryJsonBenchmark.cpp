// Building the discovery JSON from 111 camera replies, against a plain copy
// of the same reply bytes for scale.
#include "DeviceJson.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// Builds count replies, each the text between a 0x02 and a 0x03 byte with fields split by 0xFF;
// the index i goes into the NAME, MAC and IPADR values, so no two replies are alike.
std::vector<PtzReply> cameraReplies(int count)
{
	std::vector<PtzReply> replies;
	for (int i = 0; i < count; ++i) {
		const std::string text = "\x02MODEL:IPCARD\xFFNAME:Camera " + std::to_string(i) +
					 "\xFFMAC:00:1A:2B:3C:00:" + std::to_string(i) + "\xFFIPADR:10.0.0." +
					 std::to_string(i) + "\xFFGATEWAY:10.0.0.1\xFFMASK:255.255.0.0\xFFnetwork\xFF\x03";
		PtzReply reply(text.begin(), text.end());
		// Appends the same trailing zero that the discovery object adds to each datagram it keeps,
		// as DiscoveryObjectTest expects.
		reply.push_back(0);
		replies.push_back(std::move(reply));
	}
	return replies;
}

void BM_BuildDeviceJson111(benchmark::State &state)
{
	// The replies are made once, outside the timed loop, so each iteration measures only parsing
	// and JSON building.
	const std::vector<PtzReply> replies = cameraReplies(111);
	for (auto _ : state) {
		std::string json = BuildDeviceJson(ParseReplies(replies).devices);
		benchmark::DoNotOptimize(json.data());
	}
}
BENCHMARK(BM_BuildDeviceJson111);

void BM_MemcpyReplies111(benchmark::State &state)
{
	const std::vector<PtzReply> replies = cameraReplies(111);
	size_t total = 0;
	for (const PtzReply &reply : replies)
		total += reply.size();
	// The output buffer is sized and allocated before timing, so the loop measures only the
	// copies.
	std::vector<uint8_t> out(total);
	for (auto _ : state) {
		uint8_t *at = out.data();
		for (const PtzReply &reply : replies) {
			std::memcpy(at, reply.data(), reply.size());
			at += reply.size();
		}
		benchmark::DoNotOptimize(out.data());
		// ClobberMemory makes the copied bytes count as used, so the copies cannot be dropped.
		benchmark::ClobberMemory();
	}
	// Only this benchmark reports bytes per second; the JSON benchmark is compared by time per
	// iteration.
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}
BENCHMARK(BM_MemcpyReplies111);

} // namespace

BENCHMARK_MAIN();
