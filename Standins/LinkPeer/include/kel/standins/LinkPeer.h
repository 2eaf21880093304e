#pragma once

// The sending side of a link: a stand-in for the outside programs (streaming
// program, audio sender) that connect to a receiver and send it link messages.
//
// A LinkPeer connects, then reads everything the receiver sends on a thread
// of its own: it counts ACKs and keeps every message, so that a test or a
// stand-in program can wait for them and report them. Sending goes through
// communicator() (any message kind) or sendRaw() (malformed input).

#include <KELCommunicator/Communicator.h>
#include <KELCommunicator/KELSocket.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kel::standins {

// One message that the receiver sent to the peer.
struct ReceivedMessage {
	KELCommunicator::protocol::MARKER marker;
	std::vector<uint8_t> body;
};

class LinkPeer
{
public:
	// Called on the reader thread for every message, ACKs included, before
	// waiters are woken. It must not destroy the peer.
	using MessageHandler = std::function<void(const ReceivedMessage &)>;

	// Connects to the local stream socket at path. Throws
	// std::runtime_error ("connect socket failure." and the like).
	static std::unique_ptr<LinkPeer> connectLocal(const std::string &path,
						      MessageHandler onMessage = {});

	// Connects to a TCP host and port; IPv6 when host holds a ':'.
	static std::unique_ptr<LinkPeer> connectTcp(const std::string &host, const std::string &port,
						    MessageHandler onMessage = {});

	LinkPeer(const LinkPeer &) = delete;
	LinkPeer &operator=(const LinkPeer &) = delete;

	// Shuts the connection down, joins the reader and closes the socket.
	~LinkPeer();

	// Sends messages of any kind. Safe from several threads at once.
	KELCommunicator::Communicator &communicator() { return communicator_; }

	// Sends bytes as they are, e.g. a header cut short.
	int sendRaw(const void *data, size_t length);
	int sendRaw(const std::vector<uint8_t> &data) { return sendRaw(data.data(), data.size()); }

	// Ends the sending direction: the receiver reads the end of the stream.
	void shutdownWrite();

	uint64_t ackCount() const;
	// Every message received so far, in arrival order.
	std::vector<ReceivedMessage> received() const;

	// Waits until at least count ACKs arrived; false when time ran out or the
	// connection ended first.
	bool waitForAcks(uint64_t count, std::chrono::milliseconds timeout) const;

	// Waits until a message with this marker arrived; false otherwise.
	bool waitForMarker(KELCommunicator::protocol::MARKER marker,
			   std::chrono::milliseconds timeout) const;

	// Waits until the receiver has ended the connection (or it failed).
	bool waitForEnd(std::chrono::milliseconds timeout) const;
	bool ended() const;
	// The error text that ended the reader, e.g. "socket read failure.".
	std::string endReason() const;

	// The body-length limit for messages from the receiver.
	static constexpr uint64_t kMaxBodyLength = 1 << 20;

private:
	LinkPeer(std::shared_ptr<KELCommunicator::socket::KELSocket> socket, MessageHandler onMessage);
	void readLoop();

	std::shared_ptr<KELCommunicator::socket::KELSocket> socket_;
	KELCommunicator::Communicator communicator_;
	MessageHandler onMessage_;

	mutable std::mutex mutex_;
	mutable std::condition_variable changed_;
	std::vector<ReceivedMessage> received_;
	uint64_t acks_ = 0;
	bool ended_ = false;
	std::string endReason_;

	std::thread reader_;
};

// length bytes of the pattern that stand-in senders put in their payloads:
// byte i is i % 251, so a byte out of place shows.
std::vector<uint8_t> patternBytes(size_t length);

} // namespace kel::standins
