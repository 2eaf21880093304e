// The link between two processes: this test is the receiver, the stand-in
// peer program kel-link-peer the sender.

#include "TestSupport.h"

#include <KELCommunicator/Communicator.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kel::test;
using namespace KELCommunicator;
using protocol::MARKER;
using testing::StrEq;
using testing::ThrowsMessage;

namespace {

// The peer's payloads: byte i is i % 251.
std::vector<uint8_t> pattern(size_t length)
{
	// Byte values run 0 to 250 and then start again at 0, so pattern(253) ends with 250, 0, 1. The
	// expected bodies below are built from it, to match the payloads the peer sends.
	std::vector<uint8_t> bytes(length);
	for (size_t i = 0; i < length; i++)
		bytes[i] = uint8_t(i % 251);
	return bytes;
}

// Takes first by value, so the caller's vector is left unchanged and the joined copy is returned.
std::vector<uint8_t> concat(std::vector<uint8_t> first, const std::vector<uint8_t> &second)
{
	first.insert(first.end(), second.begin(), second.end());
	return first;
}

// resize cuts the bytes down to length, which is how a header is cut short below. A length past
// the end would pad with zero bytes instead.
std::vector<uint8_t> prefix(std::vector<uint8_t> bytes, size_t length)
{
	bytes.resize(length);
	return bytes;
}

// Records each handler call as (index, body), numbered 0 to 7 in the order the overrides appear.
// The whole sequence of calls can then be compared with one expected vector.
class RecordingCallback : public CommunicatorCallback
{
public:
	void AckProc(std::vector<uint8_t> body) override { calls.emplace_back(0, body); }
	void NackProc(std::vector<uint8_t> body) override { calls.emplace_back(1, body); }
	void NotificationProc(std::vector<uint8_t> body) override { calls.emplace_back(2, body); }
	void ControlProc(std::vector<uint8_t> body) override { calls.emplace_back(3, body); }
	void ImageProc(std::vector<uint8_t> body) override { calls.emplace_back(4, body); }
	void AudioProc(std::vector<uint8_t> body) override { calls.emplace_back(5, body); }
	void ReqProc(std::vector<uint8_t> body) override { calls.emplace_back(6, body); }
	void RespProc(std::vector<uint8_t> body) override { calls.emplace_back(7, body); }

	std::vector<std::pair<int, std::vector<uint8_t>>> calls;
};

} // namespace

TEST(LinkBetweenProcesses, ExactBytesOfEveryMessageKind)
{
	// Numbers are little-endian. For example, notification 513 = 0x0201 gives 01 02. In image 1280
	// 720 7 5, the width and height take 4 bytes each (00 05 00 00, d0 02 00 00) and the third
	// value takes 8. The body length is 16 + 5 pattern bytes = 21. For -1 and -3 the bytes show
	// the two's complement forms (ff ff ff ff, fd ff…). The middle header field is 2 for the
	// fixed-body kinds and 0 for those carrying variable data.
	const struct {
		std::vector<std::string> step;
		std::vector<uint8_t> bytes;
	} cases[] = {
		{ { "ack" }, header(0, 2, 0) },
		{ { "nack" }, header(1, 2, 0) },
		{ { "notification", "513" }, concat(header(2, 2, 2), { 0x01, 0x02 }) },
		{ { "control", "0" }, concat(header(3, 2, 2), { 0x00, 0x00 }) },
		{ { "image", "1280", "720", "7", "5" },
		  concat(concat(header(4, 0, 21), { 0x00, 0x05, 0, 0, 0xd0, 0x02, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0 }),
			 pattern(5)) },
		{ { "image", "-1", "2", "-3", "0" },
		  concat(header(4, 0, 16), { 0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0, 0xfd, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff }) },
		{ { "audio", "8" }, concat(concat(header(5, 0, 12), { 0, 0, 0, 0 }), pattern(8)) },
		{ { "audio", "0" }, concat(header(5, 0, 4), { 0, 0, 0, 0 }) },
		{ { "req", "5" }, concat(header(6, 2, 2), { 0x05, 0x00 }) },
		{ { "req-data", "5", "0" }, concat(header(6, 0, 2), { 0x05, 0x00 }) },
		{ { "req-data", "5", "3" }, concat(concat(header(6, 0, 5), { 0x05, 0x00 }), pattern(3)) },
		{ { "resp", "65535", "3" }, concat(concat(header(7, 0, 5), { 0xff, 0xff }), pattern(3)) },
		{ { "resp", "7", "0" }, concat(header(7, 0, 2), { 0x07, 0x00 }) },
	};

	// One peer sends all of them, in order.
	std::vector<std::string> steps;
	// All cases run through one peer, so the expected stream is the cases' bytes joined in order.
	std::vector<uint8_t> expected;
	for (const auto &c : cases) {
		steps.insert(steps.end(), c.step.begin(), c.step.end());
		expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
	}
	// readUntilEnd returns only when the peer has closed, so finish is called after everything has
	// been read.
	auto connection = startPeer(steps);
	const std::vector<uint8_t> got = readUntilEnd(*connection.socket);
	EXPECT_EQ(connection.finish(), 0);

	size_t offset = 0;
	// The stream is split back into cases. ASSERT_LE stops before a slice would run past the
	// received bytes. Comparing hex strings makes a mismatch readable.
	for (const auto &c : cases) {
		ASSERT_LE(offset + c.bytes.size(), got.size()) << c.step[0];
		EXPECT_EQ(hex({ got.begin() + offset, got.begin() + offset + c.bytes.size() }), hex(c.bytes))
			<< c.step[0];
		offset += c.bytes.size();
	}
	// Catches extra bytes sent after the last case.
	EXPECT_EQ(offset, got.size());
}

TEST(LinkBetweenProcesses, HandlersAcksAndInvalidMarkers)
{
	const auto report = makeTempFolder() / "report.txt";
	// Eight valid messages follow. The peer then waits for six acks, using the last argument of
	// wait-acks as its limit, and sends two headers with markers it has no handler for. Its report
	// file records the acks it saw.
	auto connection = startPeer({ "ack", "nack", "notification", "9", "control", "0", "image", "2", "2",
				      "1", "6", "audio", "4", "req", "1", "resp", "2", "1",
				      // Six of the messages are acknowledged.
				      "wait-acks", "6", "30000",
				      // A header with marker 9, then one with 8 and a body.
				      "raw", hex(header(9, 2, 0)), "raw", hex(concat(header(8, 0, 1), { 0x42 })) },
				    report);
	Communicator link(connection.socket);

	RecordingCallback callback;
	// Parse maps a marker to a member-function pointer of the callback, which is called on the
	// body. Only markers 2 and up are acknowledged, so ack and nack get none: 8 - 2 = 6 acks,
	// matching wait-acks 6.
	for (int i = 0; i < 8; i++) {
		auto [marker, body] = link.ReadData();
		(callback.*Communicator::Parse(marker))(body);
		if (uint16_t(marker) >= 2)
			link.SendAck();
	}
	// The image body holds width 2 and height 2 in 4 bytes each, then 1 in 8 bytes, then the 6
	// pattern bytes. resp 2 1 gives 02 00 followed by one pattern byte.
	const std::vector<std::pair<int, std::vector<uint8_t>>> expected = {
		{ 0, {} },
		{ 1, {} },
		{ 2, { 9, 0 } },
		{ 3, { 0, 0 } },
		{ 4, concat({ 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0 }, pattern(6)) },
		{ 5, concat({ 0, 0, 0, 0 }, pattern(4)) },
		{ 6, { 1, 0 } },
		{ 7, concat({ 2, 0 }, pattern(1)) },
	};
	EXPECT_EQ(callback.calls, expected);

	// Invalid markers are read like any other; Parse refuses them.
	for (uint16_t invalid : { 9, 8 }) {
		auto [marker, body] = link.ReadData();
		EXPECT_EQ(uint16_t(marker), invalid);
		// The marker-9 header declares length 0, and the marker-8 one declares length 1 with body
		// 0x42.
		EXPECT_EQ(body.size(), invalid == 8 ? 1u : 0u);
		EXPECT_THAT([marker = marker] { Communicator::Parse(marker); },
			    ThrowsMessage<std::runtime_error>(StrEq("invalid marker")));
	}
	// The peer closes after its last step, so the next read fails.
	EXPECT_THAT([&] { link.ReadData(); }, ThrowsMessage<std::runtime_error>(StrEq("socket read failure.")));

	EXPECT_EQ(connection.finish(), 0);
	// Shows that the peer saw exactly the six acks sent in the loop above.
	EXPECT_EQ(readText(report), "acks=6\n");
}

TEST(LinkBetweenProcesses, PeerClosingMidMessage)
{
	// A header is 18 bytes, so 10 and 17 bytes cut it short. The 100-byte bodies stop after 50 or
	// 99 bytes.
	const std::vector<uint8_t> body = pattern(50);
	const struct {
		const char *what;
		std::vector<uint8_t> raw;
	} cases[] = {
		{ "nothing", {} },
		{ "10 header bytes", prefix(header(2, 2, 2), 10) },
		{ "17 header bytes", prefix(header(2, 2, 2), 17) },
		{ "half of a 100-byte body", concat(header(7, 0, 100), body) },
		{ "99 of 100 body bytes", concat(header(7, 0, 100), pattern(99)) },
	};
	for (const auto &c : cases) {
		// A whole message first: it is read intact.
		std::vector<std::string> steps = { "notification", "3" };
		// With no raw step, the peer closes straight after the notification.
		if (!c.raw.empty())
			steps.insert(steps.end(), { "raw", hex(c.raw) });
		auto connection = startPeer(steps);
		Communicator link(connection.socket);

		// Every case must fail the same way on the second read, wherever the stream stopped.
		auto [marker, first] = link.ReadData();
		EXPECT_EQ(marker, MARKER::NOTIFICATION) << c.what;
		EXPECT_EQ(first, (std::vector<uint8_t>{ 3, 0 })) << c.what;
		EXPECT_THAT([&] { link.ReadData(); },
			    ThrowsMessage<std::runtime_error>(StrEq("socket read failure.")))
			<< c.what;
		EXPECT_EQ(connection.finish(), 0) << c.what;
	}
}

TEST(LinkBetweenProcesses, BodyLengthLimit)
{
	constexpr uint64_t limit = Communicator::kVideoMaxBodyLength;
	// 1920 * 1080 * 3 / 2 = 3110400 pattern bytes. With the 16 bytes of image fields, the accepted
	// body must come to exactly kVideoMaxBodyLength.
	const std::string frameBytes = std::to_string(1920 * 1080 * 3 / 2);
	const struct {
		const char *what;
		std::vector<std::string> steps;
		uint64_t limit;
		bool accepted;
	} cases[] = {
		{ "a full 1920 x 1080 frame", { "image", "1920", "1080", "1", frameBytes }, limit, true },
		{ "the same frame, one byte over a lower limit", { "image", "1920", "1080", "1", frameBytes },
		  limit - 1, false },
		{ "one byte over the limit", { "raw", hex(header(4, 0, limit + 1)) }, limit, false },
		{ "a length near 2^64", { "raw", hex(header(4, 0, ~uint64_t(0) - 7)) }, limit, false },
		{ "a huge audio length", { "raw", hex(header(5, 0, uint64_t(1) << 40)) },
		  Communicator::kAudioMaxBodyLength, false },
	};
	for (const auto &c : cases) {
		auto steps = c.steps;
		// The trailing ack shows that, after a body of exactly the limit, the stream is still
		// aligned on the next header.
		steps.insert(steps.end(), { "ack" });
		auto connection = startPeer(steps);
		// The limit passed here is the one ReadData enforces. The second case uses limit - 1, so
		// the same frame is one byte too long.
		Communicator link(connection.socket, c.limit);
		if (c.accepted) {
			auto [marker, body] = link.ReadData();
			EXPECT_EQ(marker, MARKER::IMAGE);
			EXPECT_EQ(body.size(), limit);
			// Skips the 16 bytes of width, height and the third field, then compares the payload.
			EXPECT_EQ(std::vector<uint8_t>(body.begin() + 16, body.end()), pattern(limit - 16));
			EXPECT_EQ(link.ReadData().first, MARKER::ACK);
			EXPECT_EQ(connection.finish(), 0) << c.what;
		} else {
			// Refused before any allocation for the body.
			EXPECT_THAT([&] { link.ReadData(); },
				    ThrowsMessage<std::runtime_error>(StrEq("socket read failure.")))
				<< c.what;
			// The peer may still be sending when the connection closes.
			EXPECT_THAT(connection.finish(), testing::AnyOf(0, 4)) << c.what;
		}
	}
}

TEST(LinkBetweenProcesses, TcpLoopback)
{
	// Runs once over IPv4 and once over IPv6 loopback.
	for (const char *host : { "127.0.0.1", "::1" }) {
		const bool v6 = std::string(host) == "::1";
		socket::KELSocket listener;
		// Port "0" lets the system choose, and boundPort tells the peer which port it got.
		listener.socket(v6 ? socket::KELSocket::SOCKET_DOMAIN::IPV6 : socket::KELSocket::SOCKET_DOMAIN::IPV4,
				socket::KELSocket::SOCKET_TYPE::STREAM)
			.bind(host, "0")
			.listen(1);
		const auto report = makeTempFolder() / "report.txt";
		auto peer = launchPeer({ "--tcp", host, boundPort(listener), "audio", "1920", "wait-acks", "1" },
				       report);
		auto socket = acceptWithin(listener);
		Communicator link(socket, Communicator::kAudioMaxBodyLength);

		auto [marker, body] = link.ReadData();
		EXPECT_EQ(marker, MARKER::AUDIO) << host;
		EXPECT_EQ(body, concat({ 0, 0, 0, 0 }, pattern(1920))) << host;
		// An ack is a header with no body, so 18 bytes are sent.
		EXPECT_EQ(link.SendAck(), 18);
		EXPECT_THAT([&] { link.ReadData(); },
			    ThrowsMessage<std::runtime_error>(StrEq("socket read failure.")));
		// Our end is closed before waiting, so the peer, which has finished its steps, can end.
		socket->close();
		const auto status = peer->waitFor(std::chrono::seconds(30));
		EXPECT_EQ(status, 0) << host;
		EXPECT_EQ(readText(report), "acks=1\n") << host;
	}
}
