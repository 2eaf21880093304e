// kel-audio-sender: a stand-in for the outside audio sender. Connects to the
// audio plug-in's TCP port (retrying while the plug-in binds it), sends AUDIO
// messages of interleaved stereo 16-bit samples in real time, reads the ACKs
// on a thread of its own, waits for the ACKs of what it sent and ends on
// CONTROL STOP.
//
//   kel-audio-sender [--host H] [--port P] [--rate R] [--block-frames N]
//                    [--blocks N] [--first-frame N] [--tone | --sample-value V]
//                    [--connect-timeout-ms N] [--linger-ms N] [--report FILE]
//                    [--pace FIFO]
//
// Unless told otherwise it sends the counting pattern (kel/testbed/AudioPattern.h).
// --tone sends a 440 Hz tone instead, --sample-value blocks whose every
// sample holds V (-32768 to 32767), say one a receiver might mistake for
// something other than sound.
//
// With --pace, each block also waits for one byte of credit from FIFO (see
// kel/testbed/SoundPacer.h), so a reader of the sound can keep the sender
// from running ahead of it.
//
// KEL_AUDIO_SENDER_MODE chooses a misbehaving mode (see SenderOptions.h).
// The report file gets lines "key=value": connected, blocks_sent,
// frames_sent, acks, stop_received, ended.

#include "SenderOptions.h"

#include <kel/testbed/AudioPattern.h>
#include <kel/testbed/BlockCredit.h>
#include <kel/standins/LinkPeer.h>

#include <KELCommunicator/Protocol.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <linux/sockios.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>

using namespace std::chrono;
using KELCommunicator::protocol::CONTROL;
using KELCommunicator::protocol::MARKER;
using kel::standins::LinkPeer;
using KELCommunicator::socket::KELSocket;
using kel::testbed::BlockCredit;

namespace {

// Longest wait for the ACKs of the blocks sent, and for credit for a block;
// both end at once when the connection ends.
constexpr milliseconds kAckWait{ 30000 };
constexpr milliseconds kCreditWait{ 30000 };

struct Report {
	bool connected = false;
	uint64_t blocksSent = 0;
	uint64_t framesSent = 0;
	uint64_t acks = 0;
	bool stopReceived = false;
	bool ended = false;

	void write(const std::string &path) const
	{
		std::string text = "connected=" + std::to_string(connected) + "\nblocks_sent=" +
				   std::to_string(blocksSent) + "\nframes_sent=" + std::to_string(framesSent) +
				   "\nacks=" + std::to_string(acks) + "\nstop_received=" +
				   std::to_string(stopReceived) + "\nended=" + std::to_string(ended) + "\n";
		std::fputs(text.c_str(), stdout);
		if (!path.empty()) {
			std::ofstream file(path, std::ios::trunc);
			file << text;
		}
	}
};

bool isStop(const kel::standins::ReceivedMessage &message)
{
	return message.marker == MARKER::CONTROL && message.body.size() >= 2 && message.body[0] == 0 &&
	       message.body[1] == 0;
}

// Connects, retrying while the receiver is not listening yet.
template<typename Connect>
auto connectWithRetry(const SenderOptions &options, Connect connect) -> decltype(connect())
{
	const auto deadline = steady_clock::now() + milliseconds(options.connectTimeoutMs);
	for (;;) {
		try {
			return connect();
		} catch (const std::exception &) {
			if (steady_clock::now() >= deadline)
				return nullptr;
			std::this_thread::sleep_for(milliseconds(20));
		}
	}
}

class Samples
{
public:
	explicit Samples(const SenderOptions &options) : options_(options), next_(options.firstFrame) {}

	std::vector<uint8_t> nextBlock()
	{
		std::vector<uint8_t> bytes;
		if (options_.sampleValue) {
			const std::vector<int16_t> same(options_.blockFrames * 2, *options_.sampleValue);
			bytes.resize(same.size() * sizeof(int16_t));
			std::memcpy(bytes.data(), same.data(), bytes.size());
		} else if (!options_.tone) {
			bytes = kel::testbed::audiopattern::block(next_, options_.blockFrames);
		} else {
			bytes.resize(options_.blockFrames * 4);
			for (size_t i = 0; i < options_.blockFrames; i++) {
				const double t = double(next_ + i) / options_.rate;
				const int16_t sample = int16_t(8000 * std::sin(2 * M_PI * 440 * t));
				const int16_t frame[2] = { sample, sample };
				std::memcpy(bytes.data() + i * 4, frame, 4);
			}
		}
		next_ += options_.blockFrames;
		return bytes;
	}

private:
	const SenderOptions &options_;
	uint64_t next_;
};

std::vector<uint8_t> rawHeader(uint16_t marker, uint64_t length)
{
	KELCommunicator::protocol::MESSAGE_HEADER header{};
	header.marker = marker;
	header.reserved = 0;
	header.length = length;
	std::vector<uint8_t> bytes(sizeof(header));
	std::memcpy(bytes.data(), &header, sizeof(header));
	return bytes;
}

// Sends blocks in real time, each once it has credit, until count blocks
// went out, STOP arrived or the connection ended.
void sendBlocks(LinkPeer &peer, Samples &samples, const SenderOptions &options, uint64_t count,
		const std::atomic<bool> &stop, Report &report, BlockCredit &credit)
{
	const auto period = duration<double>(double(options.blockFrames) / options.rate);
	auto next = steady_clock::now();
	const auto giveUp = [&] { return stop || peer.ended(); };
	for (uint64_t i = 0; (count == 0 || i < count) && !giveUp(); i++) {
		if (!credit.take(giveUp, kCreditWait))
			break;
		try {
			peer.communicator().SendAudio(samples.nextBlock());
		} catch (const std::exception &) {
			break;
		}
		report.blocksSent++;
		report.framesSent += options.blockFrames;
		next += duration_cast<steady_clock::duration>(period);
		std::this_thread::sleep_until(next);
	}
}

// A bare connection, for the modes that never read what the receiver sends.
std::shared_ptr<KELSocket> connectRaw(const SenderOptions &options)
{
	return connectWithRetry(options, [&] {
		auto s = std::make_shared<KELSocket>();
		s->socket(KELSocket::SOCKET_DOMAIN::IPV4, KELSocket::SOCKET_TYPE::STREAM);
		s->connect(options.host, options.port);
		return s;
	});
}

int runNoAckRead(const SenderOptions &options, Report &report)
{
	auto socket = connectRaw(options);
	if (!socket)
		return 1;
	report.connected = true;
	KELCommunicator::Communicator communicator(socket);
	// Many small messages, so the receiver's ACKs pile up unread.
	const std::vector<uint8_t> tiny = kel::testbed::audiopattern::block(1, 1);
	socket->setSendTimeout(milliseconds(2000));
	const uint64_t count = options.blocks == 0 ? 200000 : options.blocks;
	for (uint64_t i = 0; i < count; i++) {
		try {
			communicator.SendAudio(tiny);
		} catch (const std::exception &) {
			report.ended = true;
			break;
		}
		report.blocksSent++;
		report.framesSent++;
	}
	std::this_thread::sleep_for(milliseconds(options.lingerMs));
	return 0;
}

// True once every byte written has left the socket for the receiver's
// system: a close with unread ACKs, and a reset, drop what was still waiting
// to go out, and the receiver is to be given all that was sent.
bool waitUntilSent(int fd, milliseconds timeout)
{
	const auto deadline = steady_clock::now() + timeout;
	for (;;) {
		int unsent = 0;
		if (::ioctl(fd, SIOCOUTQ, &unsent) != 0)
			return false;
		if (unsent == 0)
			return true;
		if (steady_clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(milliseconds(1));
	}
}

// All the blocks in one write, then the end at once: no ACK is ever read.
int runBurst(const SenderOptions &options, Report &report)
{
	auto socket = connectRaw(options);
	if (!socket)
		return 1;
	report.connected = true;

	Samples samples(options);
	std::vector<uint8_t> burst;
	for (uint64_t i = 0; i < options.blocks; i++) {
		const std::vector<uint8_t> block = samples.nextBlock();
		const std::vector<uint8_t> header = rawHeader(uint16_t(MARKER::AUDIO), 4 + block.size());
		burst.insert(burst.end(), header.begin(), header.end());
		burst.insert(burst.end(), 4, 0); // the prefix
		burst.insert(burst.end(), block.begin(), block.end());
	}
	if (options.mode == SenderMode::BurstCut) {
		const std::vector<uint8_t> header = rawHeader(uint16_t(MARKER::AUDIO), 4 + options.blockFrames * 4);
		burst.insert(burst.end(), header.begin(), header.end());
		burst.insert(burst.end(), 100, 0x5A);
	}
	socket->setSendTimeout(kAckWait);
	try {
		socket->write(burst);
	} catch (const std::exception &error) {
		std::fprintf(stderr, "kel-audio-sender: %s\n", error.what());
		return 1;
	}
	report.blocksSent = options.blocks;
	report.framesSent = options.blocks * options.blockFrames;
	if (!waitUntilSent(socket->descriptor(), kAckWait))
		std::fprintf(stderr, "kel-audio-sender: the burst did not leave in time\n");
	if (options.mode == SenderMode::BurstReset) {
		const linger reset{ 1, 0 };
		::setsockopt(socket->descriptor(), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
	}
	socket->close();
	report.ended = true;
	return 0;
}

} // namespace

int main(int argc, char **argv)
{
	SenderOptions options;
	if (!parseSenderOptions(argc, argv, options)) {
		std::fprintf(stderr, "kel-audio-sender: bad arguments or KEL_AUDIO_SENDER_MODE\n");
		return 2;
	}
	std::signal(SIGPIPE, SIG_IGN);

	Report report;
	if (options.mode == SenderMode::NoAckRead) {
		const int status = runNoAckRead(options, report);
		report.write(options.report);
		return status;
	}
	if (options.mode == SenderMode::BurstClose || options.mode == SenderMode::BurstReset ||
	    options.mode == SenderMode::BurstCut) {
		const int status = runBurst(options, report);
		report.write(options.report);
		return status;
	}

	std::atomic<bool> stop{ false };
	auto onMessage = [&stop](const kel::standins::ReceivedMessage &message) {
		if (isStop(message))
			stop = true;
	};
	std::unique_ptr<LinkPeer> peer = connectWithRetry(
		options, [&] { return LinkPeer::connectTcp(options.host, options.port, onMessage); });
	if (!peer) {
		std::fprintf(stderr, "kel-audio-sender: cannot connect to %s:%s\n", options.host.c_str(),
			     options.port.c_str());
		report.write(options.report);
		return 1;
	}
	report.connected = true;
	Samples samples(options);
	BlockCredit credit(options.pace);
	if (!credit.usable()) {
		std::fprintf(stderr, "kel-audio-sender: cannot open %s\n", options.pace.c_str());
		report.write(options.report);
		return 1;
	}
	// The AUDIO messages that the receiver is to acknowledge.
	uint64_t acknowledged = 0;

	switch (options.mode) {
	case SenderMode::ShortBody: {
		std::vector<uint8_t> message = rawHeader(uint16_t(MARKER::AUDIO), 2);
		message.push_back(0x11);
		message.push_back(0x22);
		peer->sendRaw(message);
		acknowledged++;
		sendBlocks(*peer, samples, options, options.blocks, stop, report, credit);
		break;
	}
	case SenderMode::InvalidMarker:
		sendBlocks(*peer, samples, options, options.blocks / 2, stop, report, credit);
		peer->sendRaw(rawHeader(9, 0));
		break;
	case SenderMode::CutBody: {
		sendBlocks(*peer, samples, options, options.blocks / 2, stop, report, credit);
		std::vector<uint8_t> message = rawHeader(uint16_t(MARKER::AUDIO), 4 + options.blockFrames * 4);
		message.resize(message.size() + 100, 0x5A);
		peer->sendRaw(message);
		peer->shutdownWrite();
		break;
	}
	case SenderMode::SecondSender: {
		// The second connection waits in the receiver's backlog while the
		// first is served; its frames continue the numbering.
		SenderOptions secondOptions = options;
		secondOptions.firstFrame = options.firstFrame + options.blocks * options.blockFrames;
		std::unique_ptr<LinkPeer> second = LinkPeer::connectTcp(options.host, options.port);
		Samples secondSamples(secondOptions);
		Report secondReport;
		// Only the first connection is paced: the second's blocks wait
		// in the receiver's backlog until the first has ended.
		std::thread secondThread([&] {
			std::atomic<bool> never{ false };
			BlockCredit unlimited("");
			sendBlocks(*second, secondSamples, secondOptions, options.blocks, never, secondReport,
				   unlimited);
		});
		sendBlocks(*peer, samples, options, options.blocks, stop, report, credit);
		// The first connection ends here, once the receiver has read all
		// of it: closing with its ACKs unread would reset the connection
		// and drop what the receiver had not read yet.
		peer->waitForAcks(report.blocksSent, kAckWait);
		peer.reset();
		secondThread.join();
		second->waitForAcks(secondReport.blocksSent, kAckWait);
		report.blocksSent += secondReport.blocksSent;
		report.framesSent += secondReport.framesSent;
		report.acks = second->ackCount();
		report.write(options.report);
		return 0;
	}
	default:
		sendBlocks(*peer, samples, options, options.blocks, stop, report, credit);
		break;
	}

	// The ACKs of everything sent, unless the connection ends first.
	peer->waitForAcks(acknowledged + report.blocksSent, kAckWait);
	// Then the receiver's STOP or the end of the connection.
	const auto deadline = steady_clock::now() + milliseconds(options.lingerMs);
	while (!stop && !peer->ended() && steady_clock::now() < deadline)
		std::this_thread::sleep_for(milliseconds(10));
	// After STOP the receiver ends the connection.
	if (stop)
		peer->waitForEnd(milliseconds(options.lingerMs));
	report.acks = peer->ackCount();
	report.stopReceived = stop;
	report.ended = peer->ended();
	report.write(options.report);
	return 0;
}
