#pragma once

// The link protocol: every message is an 18-byte header followed by a body of
// the length the header gives. All fields are little-endian.

#include <bit>
#include <cstdint>

namespace KELCommunicator::protocol {

static_assert(std::endian::native == std::endian::little,
	      "the link protocol is written in the host's byte order, which must be little-endian");

// The message kind and, at the same time, the slot of the CommunicatorCallback
// handler that receives it. Values of 8 and more are invalid; a received
// marker is kept as it came until Communicator::Parse checks it.
enum class MARKER : uint16_t {
	ACK = 0,		// no body
	NACK = 1,		// no body
	NOTIFICATION = 2,	// one NOTIFICATION code
	CONTROL = 3,		// one CONTROL code
	IMAGE = 4,		// KEL_IMAGE_INFO, then the pixel bytes
	AUDIO = 5,		// 4 zero bytes, then the sample bytes
	REQ = 6,		// one REQ_RESP code, then optional data
	RESP = 7,		// one REQ_RESP code, then data
};

// Number of valid markers: every marker below this has a handler.
inline constexpr uint16_t kMarkerCount = 8;

// Codes carried in NOTIFICATION messages. All values are open.
enum class NOTIFICATION : uint16_t {};

// Codes carried in CONTROL messages.
enum class CONTROL : uint16_t {
	STOP = 0,	// sent by a receiver when it stops serving its peer
};

// Codes carried in REQ and RESP messages. All values are open.
enum class REQ_RESP : uint16_t {};

// The 16 bytes at the start of every IMAGE body.
struct KEL_IMAGE_INFO {
	int32_t width = 0;	// pixels
	int32_t height = 0;	// pixels
	int64_t frame = 0;	// frame number
};
static_assert(sizeof(KEL_IMAGE_INFO) == 16);

// The header of every message.
struct __attribute__((packed)) MESSAGE_HEADER {
	// Header-only and single-code messages are built from a header record,
	// which carries reserved 2; messages built in one buffer carry 0.
	static constexpr uint64_t kRecordReserved = 2;

	uint16_t marker = 0;
	uint64_t reserved = kRecordReserved;	// never read by receivers
	uint64_t length = 0;			// number of body bytes that follow
};
static_assert(sizeof(MESSAGE_HEADER) == 18);

// Size of the 4 zero bytes in front of the samples of an AUDIO body.
inline constexpr uint64_t kAudioPrefixLength = 4;

} // namespace KELCommunicator::protocol
