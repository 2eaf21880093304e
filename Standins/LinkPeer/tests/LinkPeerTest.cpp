/*
 * Tests a LinkPeer against a local stream listener. A Communicator on the accepted side reads and
 * ACKs the peer's two messages, then sends CONTROL STOP and closes. The test then checks the
 * peer's ACK count, its received messages, its handler calls and its end reason. It also checks
 * that patternBytes wraps after 250, and that connecting with no listener throws.
 */
#include "kel/standins/LinkPeer.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>

using namespace std::chrono_literals;
using namespace KELCommunicator;
using kel::standins::LinkPeer;
using protocol::MARKER;
using socket::KELSocket;

namespace {

// Gives each test a fresh directory from mkdtemp, under KEL_TEST_TMP_ROOT or the system temp
// directory, so socket paths never collide.
std::string socketPath()
{
	const char *root = std::getenv("KEL_TEST_TMP_ROOT");
	std::filesystem::path base = root && *root ? root : std::filesystem::temp_directory_path().string();
	std::filesystem::create_directories(base);
	std::string folder = (base / "peer-XXXXXX").string();
	if (!::mkdtemp(folder.data()))
		throw std::runtime_error("mkdtemp failed");
	return folder + "/KELsocket.sock";
}

} // namespace

TEST(LinkPeer, CountsAcksSeesMessagesAndTheEnd)
{
	const std::string path = socketPath();
	KELSocket listener;
	listener.socket(KELSocket::SOCKET_DOMAIN::LOCAL, KELSocket::SOCKET_TYPE::STREAM).bind(path, "").listen(1);

	std::atomic<int> handled = 0;
	auto peer = LinkPeer::connectLocal(path, [&](const kel::standins::ReceivedMessage &) { handled++; });
	pollfd entry{ listener.descriptor(), POLLIN, 0 };
	// Waits at most 30 s, so a peer that never connects fails the test instead of hanging accept.
	ASSERT_EQ(::poll(&entry, 1, 30000), 1);
	auto connection = listener.accept();
	Communicator receiver(connection);

	// The receiver's side of the exchange: read, answer, stop.
	peer->communicator().SendNotification(protocol::NOTIFICATION(4));
	peer->communicator().SendImage({ 2, 2, 1 }, kel::standins::patternBytes(6));
	for (int i = 0; i < 2; i++) {
		receiver.ReadData();
		receiver.SendAck();
	}
	EXPECT_TRUE(peer->waitForAcks(2, 30s));
	receiver.SendControl(protocol::CONTROL::STOP);
	EXPECT_TRUE(peer->waitForMarker(MARKER::CONTROL, 30s));
	// Only two ACKs were sent, so waiting 10 ms for a third must fail.
	EXPECT_FALSE(peer->waitForAcks(3, 10ms));

	connection->close();
	EXPECT_TRUE(peer->waitForEnd(30s));
	EXPECT_EQ(peer->endReason(), "socket read failure.");
	EXPECT_EQ(peer->ackCount(), 2u);
	// The handler saw three messages: the two ACKs and the STOP.
	EXPECT_EQ(handled, 3);

	const auto received = peer->received();
	ASSERT_EQ(received.size(), 3u);
	EXPECT_EQ(received[2].marker, MARKER::CONTROL);
	EXPECT_EQ(received[2].body, (std::vector<uint8_t>{ 0, 0 }));
}

TEST(LinkPeer, PatternBytes)
{
	const auto bytes = kel::standins::patternBytes(600);
	EXPECT_EQ(bytes[0], 0);
	EXPECT_EQ(bytes[250], 250);
	EXPECT_EQ(bytes[251], 0);
	EXPECT_EQ(bytes[599], 599 % 251);
}

TEST(LinkPeer, NoReceiverNoPeer)
{
	// Nothing listens at the fresh path, so connectLocal throws.
	EXPECT_THROW(LinkPeer::connectLocal(socketPath()), std::runtime_error);
}
