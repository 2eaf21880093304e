/*
 * Checks the Communicator against what its header promises. Parse must map markers 0 to 7 onto the
 * matching CommunicatorCallback handler and refuse the rest. Every operation must fail with
 * "socket closed." once the weak socket has expired, and CONTROL with data must write nothing.
 * Copies must share one body limit, each message must reach the socket as a single write, and log
 * lines must name bare functions. RecordingCallback and RecordingSocket record what the
 * Communicator does, so results can be checked without a peer.
 */
#include "TestSupport.h"

#include <KELCommunicator/Communicator.h>
#include <tobrix_logger/TobrixLogger.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

using namespace kel::test;
using namespace KELCommunicator;
using protocol::MARKER;
using testing::StrEq;
using testing::ThrowsMessage;

namespace {

// Records which handler got which body.
class RecordingCallback : public CommunicatorCallback
{
public:
	// Each override records its own slot number, so a test can tell which member a Handler pointer
	// reached.
	void AckProc(std::vector<uint8_t> body) override { record(0, body); }
	void NackProc(std::vector<uint8_t> body) override { record(1, body); }
	void NotificationProc(std::vector<uint8_t> body) override { record(2, body); }
	void ControlProc(std::vector<uint8_t> body) override { record(3, body); }
	void ImageProc(std::vector<uint8_t> body) override { record(4, body); }
	void AudioProc(std::vector<uint8_t> body) override { record(5, body); }
	void ReqProc(std::vector<uint8_t> body) override { record(6, body); }
	void RespProc(std::vector<uint8_t> body) override { record(7, body); }

	// One entry per handler call, in call order: the slot and the body received.
	std::vector<std::pair<int, std::vector<uint8_t>>> calls;

private:
	void record(int slot, const std::vector<uint8_t> &body) { calls.emplace_back(slot, body); }
};

} // namespace

TEST(Communicator, ParseGivesTheHandlerOfTheMarkersSlot)
{
	// Markers 0 to 7 are all the valid ones (kMarkerCount). The body carries the marker itself, so
	// a mix-up of bodies would show.
	for (uint16_t marker = 0; marker < 8; marker++) {
		RecordingCallback callback;
		const std::vector<uint8_t> body = { uint8_t(marker), 0x55 };
		(callback.*Communicator::Parse(MARKER(marker)))(body);
		ASSERT_EQ(callback.calls.size(), 1u);
		EXPECT_EQ(callback.calls[0].first, marker);
		EXPECT_EQ(callback.calls[0].second, body);
	}
	// Values from 8 up, the largest uint16_t included, must all be refused.
	for (uint16_t marker : { 8, 9, 100, 0xffff })
		EXPECT_THAT([&] { Communicator::Parse(MARKER(marker)); },
			    ThrowsMessage<std::runtime_error>(StrEq("invalid marker")))
			<< marker;
}

TEST(Communicator, EveryOperationThrowsOnceTheSocketIsGone)
{
	auto socket = std::make_shared<socket::KELSocket>();
	Communicator link(socket);
	// The Communicator keeps only a weak_ptr. Dropping the last shared_ptr expires it, so every
	// later operation must fail before touching the socket.
	socket.reset();

	const std::vector<uint8_t> data(4, 1);
	const std::vector<std::function<void()>> operations = {
		[&] { link.SendAck(); },
		[&] { link.SendNack(); },
		[&] { link.SendNotification(protocol::NOTIFICATION(1)); },
		[&] { link.SendControl(protocol::CONTROL::STOP); },
		[&] { link.SendImage({ 1, 1, 1 }, data); },
		[&] { link.SendAudio(data); },
		[&] { link.SendReq(protocol::REQ_RESP(1)); },
		[&] { link.SendReq(protocol::REQ_RESP(1), data); },
		[&] { link.SendResp(protocol::REQ_RESP(1), data); },
		[&] { link.ReadData(); },
	};
	for (size_t i = 0; i < operations.size(); i++)
		EXPECT_THAT(operations[i], ThrowsMessage<std::runtime_error>(StrEq("socket closed."))) << i;
}

TEST(Communicator, ControlWithDataSendsNothing)
{
	auto socket = std::make_shared<socket::KELSocket>();
	Communicator link(socket);
	const std::vector<uint8_t> data(4, 1);
	// No descriptor: any real send would throw.
	EXPECT_EQ(link.SendControl(protocol::CONTROL::STOP, data), 0);
	EXPECT_EQ(link.SendControl(protocol::CONTROL::STOP, data.data(), data.size()), 0);
}

TEST(Communicator, BodyLimitIsSharedByCopies)
{
	// A null socket is enough here: only the limit is read and written, and nothing is sent.
	std::shared_ptr<socket::KELSocket> socket;
	Communicator link(socket);
	EXPECT_EQ(link.MaxBodyLength(), Communicator::kDefaultMaxBodyLength);
	// 16 + 1920 * 1080 * 3 / 2 = 16 + 3110400.
	EXPECT_EQ(Communicator::kVideoMaxBodyLength, 3110416u);

	Communicator copy = link;
	// Changing the limit through the copy must show through the original, since both hold the same
	// impl.
	copy.SetMaxBodyLength(Communicator::kAudioMaxBodyLength);
	EXPECT_EQ(link.MaxBodyLength(), Communicator::kAudioMaxBodyLength);
}

namespace {

// A socket that keeps every write it gets as one entry.
class RecordingSocket : public socket::IKELSocket
{
public:
	int write(const std::vector<uint8_t> &data) override { return write(data.data(), data.size()); }
	int write(const void *data, size_t length) override
	{
		const auto *bytes = static_cast<const uint8_t *>(data);
		writes.emplace_back(bytes, bytes + length);
		return int(length);
	}
	int read(void *, size_t) override { return 0; }
	std::vector<uint8_t> read(size_t length) override { return std::vector<uint8_t>(length); }

	std::vector<std::vector<uint8_t>> writes;
};

} // namespace

TEST(Communicator, EveryMessageIsOneWrite)
{
	auto socket = std::make_shared<RecordingSocket>();
	Communicator link(socket);
	const std::vector<uint8_t> pixels = { 1, 2, 3 };
	// 37 bytes are 18 of header, 16 of KEL_IMAGE_INFO and the 3 pixels. A null, zero-length audio
	// payload still gets its 4-byte prefix, so it sends 22.
	EXPECT_EQ(link.SendImage({ 1280, 720, 7 }, pixels), 18 + 16 + 3);
	EXPECT_EQ(link.SendAck(), 18);
	EXPECT_EQ(link.SendAudio(nullptr, 0), 18 + 4);

	// Three sends give exactly three writes: header and body never arrive as separate writes.
	ASSERT_EQ(socket->writes.size(), 3u);
	// Messages built in one buffer carry reserved 0, while the header-record ACK carries 2. The
	// image length 19 is the 16 info bytes plus 3 pixels.
	EXPECT_EQ(hex(socket->writes[0]), hex(header(4, 0, 19)) + "00050000d002000007000000000000000102" "03");
	EXPECT_EQ(hex(socket->writes[1]), hex(header(0, 2, 0)));
	EXPECT_EQ(hex(socket->writes[2]), hex(header(5, 0, 4)) + "00000000");
}

// Every log line of the link library names the calling function by its bare
// name, as the rest of the system does, not by its whole signature.
TEST(Communicator, LogLinesNameTheBareFunction)
{
	// A fresh folder keeps the log free of lines from earlier runs.
	const std::filesystem::path log = makeTempFolder() / "link.log";
	ASSERT_EQ(TobrixLogger_Init(0, log.c_str()), 0);
	{
		// The inner scope destroys both Communicators and the socket pair, so all their log lines
		// are written before the logger is initialised again and the file is read.
		LocalPair pair;
		Communicator sender(pair.client);
		Communicator receiver(pair.server);
		sender.SendControl(protocol::CONTROL::STOP);
		sender.SendReq(protocol::REQ_RESP(1), std::vector<uint8_t>(3, 7));
		receiver.ReadData();
		receiver.SendAck();
	}
	TobrixLogger_Init(2, nullptr);

	std::set<std::string> functions;
	// Captures the text between "[func:" and "]" in each tab-separated line; every line must have
	// this field.
	const std::regex field(R"(\t\[func:([^\]]*)\]\t)");
	std::istringstream lines(readText(log));
	for (std::string line; std::getline(lines, line);) {
		std::smatch match;
		ASSERT_TRUE(std::regex_search(line, match, field)) << line;
		functions.insert(match[1]);
	}
	// A bare name is a plain identifier, with no scope operators, parentheses or argument types.
	for (const std::string &function : functions)
		EXPECT_THAT(function, testing::MatchesRegex("[A-Za-z_][A-Za-z0-9_]*"));
	// Names from both layers must appear: ReadHeader is a step inside ReadData, while socket,
	// connect and read are KELSocket functions.
	for (const char *expected : { "SendControl", "SendReq", "ReadHeader", "SendAck", "socket", "connect", "read" })
		EXPECT_TRUE(functions.count(expected)) << expected;
}
