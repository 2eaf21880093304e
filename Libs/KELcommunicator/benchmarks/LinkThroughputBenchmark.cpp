// Throughput of the link for 1920 x 1080 IMAGE messages over a local stream
// socket, against a plain write/read of the same bytes over the same kind of
// socket; and the cost of a log call that the level filter drops.
//
// Prints the link's share of the plain socket's throughput at the end.

#include <KELCommunicator/Communicator.h>
#include <KELCommunicator/KELSocket.h>
#include <tobrix_logger/TobrixLogger.h>

#include <atomic>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdlib.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace KELCommunicator;
using socket::KELSocket;

namespace {

constexpr size_t kPixelBytes = 1920 * 1080 * 3 / 2;
constexpr size_t kMessageBytes = 18 + 16 + kPixelBytes;

std::string tempFolder()
{
	std::string folder = (std::filesystem::temp_directory_path() / "kel-bench-XXXXXX").string();
	if (!::mkdtemp(folder.data()))
		throw std::runtime_error("mkdtemp failed");
	return folder;
}

// A connected local stream pair made the way the receivers make it.
struct Link {
	std::string folder = tempFolder();
	KELSocket listener;
	std::shared_ptr<KELSocket> sender = std::make_shared<KELSocket>();
	std::shared_ptr<KELSocket> receiver;

	Link()
	{
		const std::string path = folder + "/KELsocket.sock";
		listener.socket(KELSocket::SOCKET_DOMAIN::LOCAL, KELSocket::SOCKET_TYPE::STREAM)
			.bind(path, "")
			.listen(1);
		sender->socket(KELSocket::SOCKET_DOMAIN::LOCAL, KELSocket::SOCKET_TYPE::STREAM).connect(path, "");
		receiver = listener.accept();
	}
	~Link()
	{
		std::error_code ignored;
		std::filesystem::remove_all(folder, ignored);
	}
};

// Sends until the receiver goes away.
template<typename Send>
std::thread startSender(Send send)
{
	return std::thread([send]() mutable {
		try {
			for (;;)
				send();
		} catch (const std::exception &) {
		}
	});
}

void BM_PlainSocket(benchmark::State &state)
{
	Link link;
	const int out = link.sender->descriptor();
	std::thread sender = startSender([out, frame = std::vector<uint8_t>(kMessageBytes, 1)] {
		size_t done = 0;
		while (done < frame.size()) {
			const ssize_t n = ::write(out, frame.data() + done, frame.size() - done);
			if (n <= 0)
				throw std::runtime_error("gone");
			done += size_t(n);
		}
	});

	std::vector<uint8_t> buffer(kMessageBytes);
	const int in = link.receiver->descriptor();
	for (auto _ : state) {
		size_t done = 0;
		while (done < buffer.size()) {
			const ssize_t n = ::read(in, buffer.data() + done, buffer.size() - done);
			if (n <= 0) {
				state.SkipWithError("read failed");
				break;
			}
			done += size_t(n);
		}
		benchmark::DoNotOptimize(buffer.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMessageBytes));
	link.receiver->shutdown(KELSocket::SOCKET_SHUTDOWN_MODE::BOTH);
	sender.join();
}

void BM_LinkImage(benchmark::State &state)
{
	Link link;
	std::thread sender = startSender([communicator = Communicator(link.sender),
					  pixels = std::vector<uint8_t>(kPixelBytes, 1)]() mutable {
		communicator.SendImage({ 1920, 1080, 1 }, pixels);
	});

	Communicator receiver(link.receiver, Communicator::kVideoMaxBodyLength);
	for (auto _ : state) {
		auto [marker, body] = receiver.ReadData();
		benchmark::DoNotOptimize(body.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMessageBytes));
	link.receiver->shutdown(KELSocket::SOCKET_SHUTDOWN_MODE::BOTH);
	sender.join();
}

void BM_FilteredOutLogCall(benchmark::State &state)
{
	const std::string folder = tempFolder();
	const std::string path = folder + "/bench.log";
	// Switched on at Danger (or off), so every Trace call is dropped.
	TobrixLogger_Init(state.range(0) ? 4 : 2, state.range(0) ? path.c_str() : nullptr);
	for (auto _ : state)
		benchmark::DoNotOptimize(TobrixLogger_Write(0, ">>>>>>>>>>>>>>>>>>>>", __FILE__, __LINE__, __func__));
	TobrixLogger_Init(2, nullptr);
	std::filesystem::remove_all(folder);
}

// Keeps the throughput of each run for the ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
	void ReportRuns(const std::vector<Run> &runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const auto &run : runs) {
			auto counter = run.counters.find("bytes_per_second");
			if (counter != run.counters.end())
				rates[run.benchmark_name()] = counter->second.value;
		}
	}

	std::map<std::string, double> rates;
};

} // namespace

BENCHMARK(BM_PlainSocket)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LinkImage)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FilteredOutLogCall)->Arg(1)->Arg(0);

int main(int argc, char **argv)
{
	// A receiver that stops reading ends its sender through a failed write.
	std::signal(SIGPIPE, SIG_IGN);

	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);

	const auto plain = reporter.rates.find("BM_PlainSocket/min_time:2.000/real_time");
	const auto link = reporter.rates.find("BM_LinkImage/min_time:2.000/real_time");
	if (plain != reporter.rates.end() && link != reporter.rates.end() && plain->second > 0)
		std::printf("link / plain socket throughput: %.1f %%\n", 100.0 * link->second / plain->second);
	benchmark::Shutdown();
	return 0;
}
