/*
 * Connects to a receiver, reads every message it sends on a thread of its own, and lets callers
 * wait on what arrived. The factories hand a connected socket to the private constructor, which
 * starts readLoop at once. readLoop stores messages and counts ACKs under mutex_ and notifies
 * changed_; each wait method blocks on it until its condition or ended_ holds.
 */
#include "kel/standins/LinkPeer.h"

#include <stdexcept>

namespace kel::standins {

using KELCommunicator::Communicator;
using KELCommunicator::protocol::MARKER;
using KELCommunicator::socket::KELSocket;

std::unique_ptr<LinkPeer> LinkPeer::connectLocal(const std::string &path, MessageHandler onMessage)
{
	auto socket = std::make_shared<KELSocket>();
	socket->socket(KELSocket::SOCKET_DOMAIN::LOCAL, KELSocket::SOCKET_TYPE::STREAM);
	socket->connect(path, "");
	return std::unique_ptr<LinkPeer>(new LinkPeer(std::move(socket), std::move(onMessage)));
}

std::unique_ptr<LinkPeer> LinkPeer::connectTcp(const std::string &host, const std::string &port,
					       MessageHandler onMessage)
{
	const auto domain = host.find(':') != std::string::npos ? KELSocket::SOCKET_DOMAIN::IPV6
								  : KELSocket::SOCKET_DOMAIN::IPV4;
	auto socket = std::make_shared<KELSocket>();
	socket->socket(domain, KELSocket::SOCKET_TYPE::STREAM);
	socket->connect(host, port);
	return std::unique_ptr<LinkPeer>(new LinkPeer(std::move(socket), std::move(onMessage)));
}

LinkPeer::LinkPeer(std::shared_ptr<KELSocket> socket, MessageHandler onMessage)
	: socket_(std::move(socket)),
	  communicator_(socket_, kMaxBodyLength),
	  onMessage_(std::move(onMessage))
{
	// The reader starts last, once communicator_ and onMessage_ exist, since readLoop uses both.
	reader_ = std::thread(&LinkPeer::readLoop, this);
}

LinkPeer::~LinkPeer()
{
	// Shutting the socket down first lets the blocked read in readLoop finish; otherwise join
	// would wait for the receiver to close.
	socket_->shutdown(KELSocket::SOCKET_SHUTDOWN_MODE::BOTH);
	reader_.join();
	socket_->close();
}

void LinkPeer::readLoop()
{
	for (;;) {
		ReceivedMessage message;
		try {
			// An exception is readLoop's only exit, so ended_ is set exactly when reading stops.
			std::tie(message.marker, message.body) = communicator_.ReadData();
		} catch (const std::exception &error) {
			std::lock_guard lock(mutex_);
			ended_ = true;
			endReason_ = error.what();
			changed_.notify_all();
			return;
		}

		// The handler runs outside the lock, so it may call received() or ackCount(); waiters see
		// the message only after it returns.
		if (onMessage_)
			onMessage_(message);

		std::lock_guard lock(mutex_);
		if (message.marker == MARKER::ACK)
			acks_++;
		received_.push_back(std::move(message));
		changed_.notify_all();
	}
}

int LinkPeer::sendRaw(const void *data, size_t length)
{
	return socket_->write(data, length);
}

void LinkPeer::shutdownWrite()
{
	socket_->shutdown(KELSocket::SOCKET_SHUTDOWN_MODE::WRITE);
}

uint64_t LinkPeer::ackCount() const
{
	std::lock_guard lock(mutex_);
	return acks_;
}

std::vector<ReceivedMessage> LinkPeer::received() const
{
	std::lock_guard lock(mutex_);
	return received_;
}

bool LinkPeer::waitForAcks(uint64_t count, std::chrono::milliseconds timeout) const
{
	std::unique_lock lock(mutex_);
	// For count 3, an end after 2 ACKs wakes the wait early and returns false.
	changed_.wait_for(lock, timeout, [&] { return acks_ >= count || ended_; });
	return acks_ >= count;
}

bool LinkPeer::waitForMarker(MARKER marker, std::chrono::milliseconds timeout) const
{
	auto found = [&] {
		for (const auto &message : received_)
			if (message.marker == marker)
				return true;
		return false;
	};
	std::unique_lock lock(mutex_);
	// All of received_ is scanned, so a marker that arrived before the call counts too.
	changed_.wait_for(lock, timeout, [&] { return found() || ended_; });
	return found();
}

bool LinkPeer::waitForEnd(std::chrono::milliseconds timeout) const
{
	std::unique_lock lock(mutex_);
	return changed_.wait_for(lock, timeout, [&] { return ended_; });
}

bool LinkPeer::ended() const
{
	std::lock_guard lock(mutex_);
	return ended_;
}

std::string LinkPeer::endReason() const
{
	std::lock_guard lock(mutex_);
	return endReason_;
}

std::vector<uint8_t> patternBytes(size_t length)
{
	std::vector<uint8_t> bytes(length);
	for (size_t i = 0; i < length; i++)
		bytes[i] = uint8_t(i % 251);
	return bytes;
}

} // namespace kel::standins
