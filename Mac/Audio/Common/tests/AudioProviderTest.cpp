#include "Provider/AudioProvider.h"

#include <kel/platform/Paths.h>
#include <kel/testbed/AudioPattern.h>
#include <kel/standins/LinkPeer.h>
#include <kel/testing/Eventually.h>

#include <KELCommunicator/Protocol.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>

using namespace std::chrono_literals;
using KELCommunicator::protocol::CONTROL;
using KELCommunicator::protocol::MARKER;
using KELCommunicator::socket::KELSocket;
using kel::standins::LinkPeer;
namespace pattern = kel::testbed::audiopattern;

namespace {

using kel::testing::eventually;
using kel::testing::kPatience;

// Connects to the provider's port, retrying while its thread binds it.
std::unique_ptr<LinkPeer> connectSender()
{
	const auto deadline = std::chrono::steady_clock::now() + kPatience;
	for (;;) {
		try {
			return LinkPeer::connectTcp("127.0.0.1", "18401");
		} catch (const std::exception &) {
			if (std::chrono::steady_clock::now() > deadline)
				return nullptr;
			std::this_thread::sleep_for(10ms);
		}
	}
}

std::vector<uint8_t> rawHeader(uint16_t marker, uint64_t length)
{
	KELCommunicator::protocol::MESSAGE_HEADER header{};
	header.marker = marker;
	header.length = length;
	std::vector<uint8_t> bytes(sizeof(header));
	std::memcpy(bytes.data(), &header, sizeof(header));
	return bytes;
}

// AUDIO messages of blocks blocks of frames frames of the pattern from
// first on, back to back.
std::vector<uint8_t> audioMessages(uint64_t first, size_t blocks, size_t frames)
{
	std::vector<uint8_t> bytes;
	for (size_t i = 0; i < blocks; i++) {
		const std::vector<uint8_t> samples = pattern::block(first + i * frames, frames);
		const std::vector<uint8_t> header = rawHeader(uint16_t(MARKER::AUDIO), 4 + samples.size());
		bytes.insert(bytes.end(), header.begin(), header.end());
		bytes.insert(bytes.end(), 4, 0); // the prefix
		bytes.insert(bytes.end(), samples.begin(), samples.end());
	}
	return bytes;
}

// Reads one buffer from the provider and appends its frames that are not
// silence to sound; false when it was all silence.
bool popOnce(AudioProvider &provider, std::vector<uint8_t> &sound)
{
	std::vector<uint8_t> buffer(2048);
	provider.PopData(buffer.data(), int64_t(buffer.size()));
	bool heard = false;
	for (size_t i = 0; i + 4 <= buffer.size(); i += 4) {
		uint32_t frame;
		std::memcpy(&frame, buffer.data() + i, 4);
		if (frame != 0) {
			sound.insert(sound.end(), buffer.begin() + long(i), buffer.begin() + long(i + 4));
			heard = true;
		}
	}
	return heard;
}

// Reads from the provider until count bytes arrived or time ran out; the
// silence between is dropped.
std::vector<uint8_t> popSound(AudioProvider &provider, size_t count, std::chrono::milliseconds timeout)
{
	std::vector<uint8_t> sound;
	const auto deadline = std::chrono::steady_clock::now() + timeout;
	while (sound.size() < count && std::chrono::steady_clock::now() < deadline) {
		if (!popOnce(provider, sound))
			std::this_thread::sleep_for(1ms);
	}
	return sound;
}

// What the ring holds now, up to the first silence; waits for nothing.
std::vector<uint8_t> soundInRing(AudioProvider &provider)
{
	std::vector<uint8_t> sound;
	for (int calls = 0; calls < 10000 && popOnce(provider, sound); calls++) {
	}
	return sound;
}

// Connects a sender that never reads what the receiver sends. The kernel
// sizes the receiver's send buffer by the connection's segment size; with
// loopback's 64 KiB segments it grows to megabytes, and the unread ACKs
// would take hundreds of thousands of messages to fill it. The sender's
// least receive buffer and small segments keep it to a few hundred
// kilobytes.
std::shared_ptr<KELSocket> connectSenderThatNeverReads()
{
	const int leastBuffer = 1; // raised to the kernel's least
	const int smallSegment = 536;
	const auto deadline = std::chrono::steady_clock::now() + kPatience;
	for (;;) {
		// A fresh socket for every try: one whose connect was refused
		// forgets its segment size.
		auto socket = std::make_shared<KELSocket>();
		socket->socket(KELSocket::SOCKET_DOMAIN::IPV4, KELSocket::SOCKET_TYPE::STREAM);
		const int descriptor = socket->descriptor();
		if (::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &leastBuffer, sizeof(leastBuffer)) != 0 ||
		    ::setsockopt(descriptor, IPPROTO_TCP, TCP_MAXSEG, &smallSegment, sizeof(smallSegment)) != 0)
			return nullptr;
		try {
			socket->connect("127.0.0.1", "18401");
			// A send held up by the full buffers comes back, so the
			// sender's loop keeps to its own bounds.
			socket->setSendTimeout(100ms);
			return socket;
		} catch (const std::exception &) {
			if (std::chrono::steady_clock::now() > deadline)
				return nullptr;
			std::this_thread::sleep_for(10ms);
		}
	}
}

class AudioProviderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		std::filesystem::remove(kel::platform::tempPath("Ferrowisp.fw"));
		provider_ = std::make_unique<AudioProvider>();
		provider_->Start();
	}

	void TearDown() override { provider_.reset(); }

	std::unique_ptr<AudioProvider> provider_;
};

TEST_F(AudioProviderTest, AudioBlockIsAcknowledgedAndStoredWithoutItsPrefix)
{
	auto sender = connectSender();
	ASSERT_TRUE(sender);
	const std::vector<uint8_t> samples = pattern::block(1, 480); // 1920 bytes
	sender->communicator().SendAudio(samples);
	ASSERT_TRUE(sender->waitForAcks(1, kPatience));
	EXPECT_EQ(popSound(*provider_, samples.size(), kPatience), samples);

	// A message that ends the connection unanswered: once it has ended,
	// everything the receiver sent is in.
	sender->sendRaw(rawHeader(9, 0));
	ASSERT_TRUE(sender->waitForEnd(kPatience));
	const auto received = sender->received();
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(received[0].marker, MARKER::ACK);
}

TEST_F(AudioProviderTest, OtherMessagesAreAcknowledgedAndAcksAreNot)
{
	auto sender = connectSender();
	ASSERT_TRUE(sender);
	sender->communicator().SendAck();
	sender->communicator().SendNack();
	sender->communicator().SendNotification(KELCommunicator::protocol::NOTIFICATION(7));
	sender->communicator().SendControl(CONTROL::STOP);
	sender->communicator().SendReq(KELCommunicator::protocol::REQ_RESP(1));
	sender->communicator().SendAudio(pattern::block(1, 4));
	// The end of the connection, unanswered, makes sure every answer to
	// the messages before it is in.
	sender->sendRaw(rawHeader(9, 0));
	ASSERT_TRUE(sender->waitForEnd(kPatience));
	EXPECT_EQ(sender->ackCount(), 4u);
	EXPECT_EQ(popSound(*provider_, 16, kPatience), pattern::block(1, 4));
}

// Faulty input ends (or not) the connection, and the next sender is served.
TEST_F(AudioProviderTest, FaultyInputNeverStopsTheNextSender)
{
	struct Case {
		const char *name;
		std::vector<uint8_t> bytes;
		bool endsConnection;
	};
	const std::vector<uint8_t> shortBody = [] {
		auto bytes = rawHeader(uint16_t(MARKER::AUDIO), 2);
		bytes.push_back(1);
		bytes.push_back(2);
		return bytes;
	}();
	const std::vector<Case> cases = {
		{ "invalid marker", rawHeader(9, 0), true },
		{ "body over the length cap", rawHeader(uint16_t(MARKER::AUDIO), 1ull << 40), true },
		{ "audio body shorter than its prefix", shortBody, false },
		{ "empty audio body", rawHeader(uint16_t(MARKER::AUDIO), 0), false },
	};
	uint64_t frame = 1;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		{
			auto sender = connectSender();
			ASSERT_TRUE(sender);
			sender->sendRaw(c.bytes);
			if (c.endsConnection) {
				EXPECT_TRUE(sender->waitForEnd(kPatience));
				EXPECT_EQ(sender->ackCount(), 0u);
				continue;
			}
			// The connection goes on: a following block still arrives.
			sender->communicator().SendAudio(pattern::block(frame, 8));
			ASSERT_TRUE(sender->waitForAcks(2, kPatience));
			EXPECT_EQ(popSound(*provider_, 32, kPatience), pattern::block(frame, 8));
			frame += 8;
		}
		// A new sender right after.
		auto next = connectSender();
		ASSERT_TRUE(next);
		next->communicator().SendAudio(pattern::block(frame, 8));
		ASSERT_TRUE(next->waitForAcks(1, kPatience));
		EXPECT_EQ(popSound(*provider_, 32, kPatience), pattern::block(frame, 8));
		frame += 8;
	}
}

// Blocks sent back to back reach the ring in the order they were sent,
// although the pool handles them on several workers.
TEST_F(AudioProviderTest, BlocksKeepTheirOrder)
{
	auto sender = connectSender();
	ASSERT_TRUE(sender);
	constexpr size_t kFrames = 64;
	uint64_t next = 1;
	for (int burst = 0; burst < 20; burst++) {
		const uint64_t first = next;
		for (int i = 0; i < 25; i++, next += kFrames)
			sender->communicator().SendAudio(pattern::block(next, kFrames));
		ASSERT_TRUE(sender->waitForAcks(uint64_t(burst + 1) * 25, kPatience));
		const std::vector<uint8_t> sound = popSound(*provider_, 25 * kFrames * 4, kPatience);
		const auto numbers = pattern::frames(sound.data(), sound.size());
		ASSERT_EQ(numbers.size(), 25 * kFrames);
		for (size_t i = 0; i < numbers.size(); i++)
			ASSERT_EQ(numbers[i], first + i) << "burst " << burst;
	}
}

// A connection that ends right after its last blocks, at the end of the
// stream or in a body cut short: once the receiver has ended it, every
// block that arrived whole is in the ring, in order.
TEST_F(AudioProviderTest, BlocksOfAnEndingConnectionAreAllPlayed)
{
	constexpr size_t kBlocks = 8; // well below the 31 chunks the ring holds
	constexpr size_t kFrames = 480;
	const std::vector<uint8_t> cutBody = [] {
		auto bytes = rawHeader(uint16_t(MARKER::AUDIO), 4 + kFrames * 4);
		bytes.resize(bytes.size() + 100, 0x5A);
		return bytes;
	}();
	struct Case {
		const char *name;
		std::vector<uint8_t> after; // sent after the blocks, before the end
	};
	const Case cases[] = { { "end of stream", {} }, { "cut body", cutBody } };
	uint64_t first = 1;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Again and again: the pool's workers often store every block
		// before the end is read.
		for (int round = 0; round < 20; round++) {
			auto sender = connectSender();
			ASSERT_TRUE(sender);
			std::vector<uint8_t> bytes = audioMessages(first, kBlocks, kFrames);
			bytes.insert(bytes.end(), c.after.begin(), c.after.end());
			ASSERT_EQ(sender->sendRaw(bytes), int(bytes.size()));
			sender->shutdownWrite();
			ASSERT_TRUE(sender->waitForEnd(kPatience));
			const std::vector<uint8_t> sound = soundInRing(*provider_);
			const auto numbers = pattern::frames(sound.data(), sound.size());
			ASSERT_EQ(numbers.size(), kBlocks * kFrames) << "round " << round;
			for (size_t i = 0; i < numbers.size(); i++)
				ASSERT_EQ(numbers[i], first + i) << "round " << round;
			first += kBlocks * kFrames;
		}
	}
}

TEST_F(AudioProviderTest, SecondSenderIsServedAfterTheFirstEnds)
{
	auto first = connectSender();
	ASSERT_TRUE(first);
	first->communicator().SendAudio(pattern::block(1, 8));
	ASSERT_TRUE(first->waitForAcks(1, kPatience));

	auto second = connectSender();
	ASSERT_TRUE(second);
	second->communicator().SendAudio(pattern::block(100, 8));
	// Time for a wrong answer to come; nothing can show that none will.
	std::this_thread::sleep_for(200ms);
	EXPECT_EQ(second->ackCount(), 0u);

	first.reset();
	ASSERT_TRUE(second->waitForAcks(1, kPatience));
	EXPECT_EQ(popSound(*provider_, 64, kPatience), [] {
		auto bytes = pattern::block(1, 8);
		auto more = pattern::block(100, 8);
		bytes.insert(bytes.end(), more.begin(), more.end());
		return bytes;
	}());
}

TEST_F(AudioProviderTest, StopTellsTheSenderAndEndsItsConnection)
{
	auto sender = connectSender();
	ASSERT_TRUE(sender);
	sender->communicator().SendAudio(pattern::block(1, 8));
	ASSERT_TRUE(sender->waitForAcks(1, kPatience));

	provider_->Stop();
	EXPECT_FALSE(provider_->IsJoining());
	ASSERT_TRUE(sender->waitForEnd(kPatience));
	const auto received = sender->received();
	ASSERT_EQ(received.size(), 2u);
	EXPECT_EQ(received[1].marker, MARKER::CONTROL);
	EXPECT_EQ(received[1].body, (std::vector<uint8_t>{ 0, 0 }));

	// Stop again only switches the log off; a new provider binds at once.
	provider_->Stop();
	provider_ = std::make_unique<AudioProvider>();
	provider_->Start();
	provider_->Start(); // a second Start changes nothing
	auto again = connectSender();
	ASSERT_TRUE(again);
	again->communicator().SendAudio(pattern::block(9, 8));
	ASSERT_TRUE(again->waitForAcks(1, kPatience));
	EXPECT_EQ(popSound(*provider_, 32, kPatience), pattern::block(9, 8));
}

// A sender that never reads floods the receiver with messages whose ACKs
// pile up; Stop still returns.
TEST_F(AudioProviderTest, StopDoesNotHangOnASenderThatReadsNothing)
{
	auto socket = std::make_shared<KELCommunicator::socket::KELSocket>();
	socket->socket(KELCommunicator::socket::KELSocket::SOCKET_DOMAIN::IPV4,
		       KELCommunicator::socket::KELSocket::SOCKET_TYPE::STREAM);
	// A small receive buffer, so the ACKs it never reads soon fill it,
	// however fast the receiver runs.
	const int small = 4096;
	::setsockopt(socket->descriptor(), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
	const auto deadline = std::chrono::steady_clock::now() + kPatience;
	for (;;) {
		try {
			socket->connect("127.0.0.1", "18401");
			break;
		} catch (const std::exception &) {
			ASSERT_LT(std::chrono::steady_clock::now(), deadline);
			std::this_thread::sleep_for(10ms);
		}
	}
	socket->setSendTimeout(100ms);
	KELCommunicator::Communicator flood(socket);
	const std::vector<uint8_t> tiny = pattern::block(1, 1);
	std::atomic<bool> stop{ false };
	std::atomic<bool> heldUp{ false };
	std::thread flooder([&] {
		const auto end = std::chrono::steady_clock::now() + 3 * kPatience;
		while (!stop && std::chrono::steady_clock::now() < end) {
			try {
				flood.SendAudio(tiny);
			} catch (const std::exception &) {
				heldUp = true;
				std::this_thread::sleep_for(1ms);
			}
		}
	});
	// Stop once the receiver no longer takes what is sent: its unread ACKs
	// have piled up, in its send buffer too, which may take a while.
	EXPECT_TRUE(eventually([&] { return heldUp.load(); }, 2 * kPatience));
	provider_->Stop();
	stop = true;
	flooder.join();
	EXPECT_FALSE(provider_->IsJoining());
}

// A sender that is there but never reads: once an ACK cannot be sent within
// the receiver's send time-out, the receiver ends the connection, and the
// next sender is served.
TEST_F(AudioProviderTest, SenderThatNeverReadsIsCutOffAndTheNextIsServed)
{
	auto silent = connectSenderThatNeverReads();
	ASSERT_TRUE(silent);
	const std::vector<uint8_t> message = audioMessages(1, 1, 1);
	// Far more than the buffers on both sides hold; only a receiver that
	// keeps the connection reaches it.
	constexpr uint64_t kMostSends = 20'000'000;
	const auto deadline = std::chrono::steady_clock::now() + 2 * kPatience;
	uint64_t messages = 0;
	size_t offset = 0;
	int error = 0;
	for (uint64_t sends = 0; sends < kMostSends && std::chrono::steady_clock::now() < deadline; sends++) {
		// A send that ran out of time is resumed where it stopped, so the
		// receiver never reads a broken message.
		const ssize_t sent = ::send(silent->descriptor(), message.data() + offset, message.size() - offset,
					    MSG_NOSIGNAL);
		if (sent >= 0) {
			offset = (offset + size_t(sent)) % message.size();
			messages += offset == 0;
		} else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
			error = errno;
			break;
		}
	}
	ASSERT_TRUE(error == ECONNRESET || error == EPIPE)
		<< "after " << messages << " messages the sender is still connected ("
		<< (error ? std::strerror(error) : "no send failed") << ")";
	silent.reset();

	// The receiver stored the blocks of the connection before it ended it;
	// they fill the ring, so make room for the next sender's.
	soundInRing(*provider_);
	auto next = connectSender();
	ASSERT_TRUE(next);
	next->communicator().SendAudio(pattern::block(1000, 8));
	ASSERT_TRUE(next->waitForAcks(1, kPatience));
	EXPECT_EQ(popSound(*provider_, 32, kPatience), pattern::block(1000, 8));
}

TEST(AudioProviderLog, MarkerFileSwitchesTheLogOn)
{
	const std::string log = kel::platform::tempPath("KELDriver_Audio1.log");
	const std::string marker = kel::platform::tempPath("Ferrowisp.fw");
	std::filesystem::remove(log);
	std::filesystem::remove(marker);
	{
		AudioProvider provider;
		provider.Start();
		provider.Stop();
	}
	EXPECT_FALSE(std::filesystem::exists(log));

	std::ofstream(marker) << "0";
	{
		AudioProvider provider;
		provider.Start();
		provider.Stop();
	}
	std::filesystem::remove(marker);
	std::ifstream file(log);
	ASSERT_TRUE(file.is_open());
	std::string text((std::istreambuf_iterator<char>(file)), {});
	EXPECT_NE(text.find("[Trace]"), std::string::npos);
	EXPECT_NE(text.find(std::string(86, '=')), std::string::npos);
}

} // namespace
