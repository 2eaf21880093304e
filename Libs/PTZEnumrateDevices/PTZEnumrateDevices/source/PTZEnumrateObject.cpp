/*
 * Owns one discovery socket and the thread that receives on it. Start opens the socket and then
 * runs ReceiveLoop. The loop stores each datagram, with a zero byte appended, in replies_ under
 * mutex_, keeping at most kMaxReplies. SendRequest empties the replies before sending the inquiry,
 * and GetReplies returns a copy taken under the same mutex. Stop clears running_, shuts the socket
 * down to wake the receive, joins the thread and closes the socket. The destructor calls Stop.
 */
#include "PTZEnumrateObject.h"

#include <arpa/inet.h>
#include <stdexcept>
#include <system_error>

namespace {

// The inquiry: STX, "ENQ:network", 0xFF, ETX.
constexpr uint8_t kRequest[] = { 0x02, 'E', 'N', 'Q', ':', 'n', 'e', 't', 'w', 'o', 'r', 'k', 0xFF, 0x03 };
// STX, the 11 characters, 0xFF and ETX.
static_assert(sizeof(kRequest) == 14);

} // namespace

PTZEnumrateObject::PTZEnumrateObject() : socket_(std::make_shared<PtzUdpSock>())
{
}

PTZEnumrateObject::~PTZEnumrateObject()
{
	Stop();
}

void PTZEnumrateObject::Start()
{
	// When Open throws, no thread is started.
	socket_->Open();
	try {
		// If creating the thread fails, the socket stays open until Stop or the destructor closes
		// it.
		thread_ = std::thread(&PTZEnumrateObject::ReceiveLoop, this);
	} catch (const std::system_error &) {
		throw std::runtime_error("thread constructor failed");
	}
}

void PTZEnumrateObject::Stop()
{
	// Cleared before the wake, so the loop sees it on its next check and returns.
	running_ = false;
	// The thread uses the socket until it ends: wake it, wait for it, and
	// only then give the descriptor back.
	if (thread_.joinable()) {
		socket_->Shutdown();
		thread_.join();
	}
	socket_->Close();
}

void PTZEnumrateObject::ReceiveLoop()
{
	// running_ starts true and is cleared only by Stop, so a thread started after a Stop returns
	// at once.
	if (!running_)
		return;
	// Sized to the socket's limit, so Recv's size check passes.
	std::vector<uint8_t> buffer(PtzUdpSock::kBufferSize);
	for (;;) {
		try {
			// The 2-second time-out returns -2, so running_ is re-checked at least that often.
			// After Shutdown, Recv throws, and the check below ends the loop.
			const ssize_t received = socket_->Recv(buffer.data(), buffer.size());
			if (received > 0) {
				PtzReply reply(buffer.begin(), buffer.begin() + received);
				// The frame check and TextOf in the parser expect this trailing zero.
				reply.push_back(0);
				std::lock_guard lock(mutex_);
				if (replies_.size() < kMaxReplies)
					replies_.push_back(std::move(reply));
			}
		} catch (...) {
			// A failed receive stores nothing; the running flag decides.
		}
		if (!running_)
			return;
	}
}

void PTZEnumrateObject::SendRequest()
{
	ClearReplies();
	if (socket_->SendTo(kRequest, sizeof(kRequest)) < 0)
		throw std::runtime_error("SendToSock Failure.");
}

void PTZEnumrateObject::ClearReplies()
{
	std::lock_guard lock(mutex_);
	replies_.clear();
}

std::vector<PtzReply> PTZEnumrateObject::GetReplies() const
{
	std::lock_guard lock(mutex_);
	return replies_;
}

bool PTZEnumrateObject::IsWorking() const
{
	// False after Stop, and also when Start never ran or failed partway.
	return running_ && thread_.joinable() && socket_->IsOpen();
}

uint16_t PTZEnumrateObject::LocalPort() const
{
	// A closed socket gives a zeroed address, so the port is 0.
	return ntohs(socket_->LocalAddress().sin_port);
}
