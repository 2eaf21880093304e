#pragma once

#include "PtzUdpSock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One received datagram: the bytes received followed by one zero byte.
using PtzReply = std::vector<uint8_t>;

// One discovery socket with its receive thread and the replies it collected
// since the last request.
class PTZEnumrateObject
{
public:
	// Replies kept between two requests; later ones are dropped.
	static constexpr size_t kMaxReplies = 1024;

	PTZEnumrateObject();
	PTZEnumrateObject(const PTZEnumrateObject &) = delete;
	PTZEnumrateObject &operator=(const PTZEnumrateObject &) = delete;
	~PTZEnumrateObject();

	// Opens the socket and starts the receive thread; throws std::runtime_error.
	void Start();

	// Ends the receive thread and closes the socket; returns once the thread
	// has ended.
	void Stop();

	// Clears the replies and broadcasts the inquiry; throws on a failed send.
	void SendRequest();

	void ClearReplies();
	std::vector<PtzReply> GetReplies() const;

	// Whether the socket is open and the receive thread runs.
	bool IsWorking() const;

	uint16_t LocalPort() const;

private:
	void ReceiveLoop();

	std::shared_ptr<PtzUdpSock> socket_;
	mutable std::mutex mutex_;
	std::vector<PtzReply> replies_;
	std::atomic<bool> running_ { true };
	std::thread thread_;
};
