#pragma once

// The frame receiver of one slot: while the stream serves frames it keeps
// the streaming program "Webcam" running for this slot, serves it on a fresh
// local socket, and keeps the latest frame it sent. A failed connection is
// logged and retried, at most every 500 ms, with a new program instance.

#include "KELCallbackObject.h"
#include "SharedSlot.h"
#include "SocketFolder.h"

#include <KELCommunicator/Communicator.h>
#include <KELCommunicator/KELSocket.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ImageProvider
{
public:
	enum STATUS : int {
		IDLE = 0,
		RUNNING = 1,
		STOPPING = 2,
	};

	ImageProvider() = default;
	ImageProvider(const ImageProvider &) = delete;
	ImageProvider &operator=(const ImageProvider &) = delete;
	virtual ~ImageProvider();

	// From idle only. Throws "Set Signal Handler failed." when SIGPIPE
	// cannot be ignored.
	void Start();
	// From any state; never throws.
	void Stop();

	// Fills both planes from the latest image when it holds at least
	// plane0Length + plane1Length bytes, else with zeros.
	void GetImage(uint8_t *plane0, size_t plane0Length, uint8_t *plane1, size_t plane1Length);

	// One plane of a pixel buffer: rows of `width` bytes, each starting
	// bytesPerRow after the one before.
	struct Plane {
		uint8_t *base;
		size_t width;
		size_t rows;
		size_t bytesPerRow;

		size_t pictureBytes() const { return width * rows; }
	};
	// The same for planes whose rows may be padded: the image's rows, which
	// follow each other without padding, are copied row by row.
	void GetImage(const Plane &plane0, const Plane &plane1);

	bool IsJoining() const;

	// The receiver of the link messages: the receive loop hands every body
	// to it, and GetImage reads its latest image.
	kelvideo::KELCallbackObject &Callback() { return _callback; }
	STATUS Status() const { return _status.load(); }

	// How long a send to the streaming program may block: an ACK or the
	// CONTROL STOP to a program that stopped reading fails instead of
	// hanging the stream.
	static constexpr std::chrono::milliseconds kSendTimeout{ 200 };

private:
	void MainLoop();
	void RecieveLoop(KELCommunicator::Communicator &communicator);
	void InvokeWebcam(const std::string &socketPath);
	void Accept();

	std::atomic<STATUS> _status{ IDLE };
	kelvideo::KELCallbackObject _callback;
	SharedSlot<KELCommunicator::Communicator> _communicator;
	SharedSlot<KELCommunicator::socket::KELSocket> _client;
	SharedSlot<KELCommunicator::socket::KELSocket> _server;
	std::vector<std::thread> _threads;
	// What the loop thread of the current start made in the temporary
	// folder; taken away by Stop once that thread has ended.
	std::unique_ptr<SocketFolder> _socketFolder;

	// Start and Stop come from host threads; one at a time.
	std::mutex _control;
};
