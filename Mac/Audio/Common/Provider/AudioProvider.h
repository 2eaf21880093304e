#pragma once

#include "KELCallbackObject.h"

#include <KELCommunicator/Communicator.h>
#include <KELCommunicator/KELSocket.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The audio plug-in's receiver: while the audio server runs I/O it serves
// TCP "127.0.0.1" port 18401, takes one sender at a time and stores the
// audio it sends in the ring buffer, from which the I/O cycle reads.
class AudioProvider
{
public:
	// Provider states, as the video provider's.
	enum STATUS : int32_t {
		IDLE = 0,
		RUNNING = 1,
		STOPPING = 2,
	};

	static constexpr const char *kHost = "127.0.0.1";
	static constexpr uint16_t kPort = 18401;

	AudioProvider();
	AudioProvider(const AudioProvider &) = delete;
	AudioProvider &operator=(const AudioProvider &) = delete;
	virtual ~AudioProvider();

	// From idle only: ignores SIGPIPE, switches the event log on when the
	// marker file exists, starts the loop thread. Throws
	// "Set Signal Handler failed." when SIGPIPE cannot be ignored.
	void Start();

	// From running: tells the peer to stop, shuts the sockets down and joins
	// the loop thread. Never blocks on the peer for long and never throws.
	// Always switches the log off and ends idle.
	void Stop() noexcept;

	// Fills exactly length bytes: received audio, then silence.
	void PopData(uint8_t *data, int64_t length);

	bool IsJoining() const;

private:
	void MainLoop();
	void RecieveLoop(KELCommunicator::Communicator &communicator);

	// Stores one link object for Stop to find; false when Stop has begun
	// meanwhile, in which case the loop must end without waiting on it.
	template<typename T>
	bool publish(std::shared_ptr<T> &member, std::shared_ptr<T> value);

	std::atomic<int32_t> _status{ IDLE };
	kelaudio::KELCallbackObject _callback;
	std::shared_ptr<KELCommunicator::Communicator> _communicator;
	std::shared_ptr<KELCommunicator::socket::KELSocket> _client;
	std::shared_ptr<KELCommunicator::socket::KELSocket> _server;
	std::vector<std::thread> _threads;
	std::mutex _linkMutex; // guards the three link members
};
