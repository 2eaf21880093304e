#pragma once

// Builds, writes and reads link messages over an IKELSocket.
//
// Every operation may throw std::runtime_error: "socket closed." when the
// socket is gone, "socket read failure." when a message cannot be read whole
// (header or body cut short, or a body longer than the receiver's limit),
// "invalid marker" from Parse, and the socket's own texts (KELSocket.h).
// After a read failure the connection is out of step and must be closed.

#include <KELCommunicator/KELSocket.h>
#include <KELCommunicator/Protocol.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace KELCommunicator {

// Receives message bodies, one handler per message kind; the slot of each
// handler is the MARKER value it serves. Every handler of the base class does
// nothing.
class CommunicatorCallback
{
public:
	virtual void AckProc(std::vector<uint8_t> body);
	virtual void NackProc(std::vector<uint8_t> body);
	virtual void NotificationProc(std::vector<uint8_t> body);
	virtual void ControlProc(std::vector<uint8_t> body);
	virtual void ImageProc(std::vector<uint8_t> body);
	virtual void AudioProc(std::vector<uint8_t> body);
	virtual void ReqProc(std::vector<uint8_t> body);
	virtual void RespProc(std::vector<uint8_t> body);
	virtual ~CommunicatorCallback() = default;
};

class Communicator
{
public:
	// Largest body a video receiver accepts: KEL_IMAGE_INFO and one
	// 1920 x 1080 frame in 4:2:0 layout.
	static constexpr uint64_t kVideoMaxBodyLength = 16 + 1920 * 1080 * 3 / 2;
	// Largest body the audio receiver accepts: the 4-byte prefix and one
	// second of stereo 16-bit samples at 48000 frames a second.
	static constexpr uint64_t kAudioMaxBodyLength = 4 + 48000 * 4;
	// Limit of a Communicator made without one: the largest message of the
	// system.
	static constexpr uint64_t kDefaultMaxBodyLength = kVideoMaxBodyLength;

	// The handler for one marker: (callback.*handler)(body).
	using Handler = void (CommunicatorCallback::*)(std::vector<uint8_t>);

	// Talks through socket, which it never owns: its owner keeps it alive
	// and closes it. ReadData refuses bodies longer than maxBodyLength with
	// "socket read failure." before it allocates anything. Copies of a
	// Communicator share one state, the limit included.
	explicit Communicator(std::weak_ptr<socket::IKELSocket> socket,
			      uint64_t maxBodyLength = kDefaultMaxBodyLength);
	virtual ~Communicator();

	// Every send writes one whole message and returns its size in bytes.
	int32_t SendAck();
	int32_t SendNack();
	int32_t SendNotification(protocol::NOTIFICATION code);
	int32_t SendControl(protocol::CONTROL code);
	// These two send nothing and return 0: a CONTROL message carries a code
	// only.
	int32_t SendControl(protocol::CONTROL code, const std::vector<uint8_t> &data);
	int32_t SendControl(protocol::CONTROL code, const void *data, size_t length);
	int32_t SendImage(const protocol::KEL_IMAGE_INFO &info, const std::vector<uint8_t> &data);
	int32_t SendImage(const protocol::KEL_IMAGE_INFO &info, const void *data, size_t length);
	int32_t SendAudio(const std::vector<uint8_t> &data);
	int32_t SendAudio(const uint8_t *data, size_t length);
	int32_t SendReq(protocol::REQ_RESP code);
	int32_t SendReq(protocol::REQ_RESP code, const std::vector<uint8_t> &data);
	int32_t SendReq(protocol::REQ_RESP code, const void *data, size_t length);
	int32_t SendResp(protocol::REQ_RESP code, const std::vector<uint8_t> &data);
	int32_t SendResp(protocol::REQ_RESP code, const void *data, size_t length);

	// Reads one whole message: its marker as received (not yet checked) and
	// its body (empty when the header's length is 0).
	std::pair<protocol::MARKER, std::vector<uint8_t>> ReadData();

	// The handler for a marker below 8; throws "invalid marker" otherwise.
	static Handler Parse(protocol::MARKER marker);

	// The body-length limit of ReadData, shared by all copies.
	void SetMaxBodyLength(uint64_t maxBodyLength);
	uint64_t MaxBodyLength() const;

private:
	struct impl;
	std::shared_ptr<impl> _impl;
};

} // namespace KELCommunicator
