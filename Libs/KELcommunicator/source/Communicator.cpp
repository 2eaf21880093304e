/*
 * Frames the link's messages: each is a fixed header carrying a marker, a reserved value and the
 * body length, followed by the body. Every send method builds a Message on the stack holding the
 * header and the fixed start of the body, points it at the caller's payload, and passes it to
 * sendMessage, which locks the socket and writes both parts in one call. ReadData is the receiving
 * side: it reads one header, checks the length against the limit, then reads exactly that many
 * body bytes. Parse maps a received marker to a CommunicatorCallback member. The Communicator
 * never owns its socket, so any call fails with "socket closed." once the socket's owners have
 * released it.
 */
#include "KELCommunicator/Communicator.h"

#include "Trace.h"

#include <array>
#include <atomic>
#include <cstring>
#include <fmt/format.h>
#include <stdexcept>

namespace KELCommunicator {

using namespace protocol;
using detail::CallSite;
using detail::traceEnter;
using detail::traceExit;

struct Communicator::impl {
	impl(std::weak_ptr<socket::IKELSocket> s, uint64_t limit)
		: socket(std::move(s)), maxBodyLength(limit)
	{
	}

	// Weak, so the Communicator never keeps its socket alive; each call locks it only for one read
	// or one write.
	std::weak_ptr<socket::IKELSocket> socket;
	// Atomic so that SetMaxBodyLength may change the limit while another thread is inside
	// ReadData.
	std::atomic<uint64_t> maxBodyLength;
};

namespace {

constexpr size_t kHeaderSize = sizeof(MESSAGE_HEADER);

// One whole message: the header with the fixed start of the body (code,
// image information or audio prefix), then the payload. Both parts go to the
// socket in one write, so the payload is never copied on our side.
class Message
{
public:
	Message(MARKER marker, uint64_t reserved, uint64_t bodyLength)
	{
		MESSAGE_HEADER header;
		header.marker = uint16_t(marker);
		header.reserved = reserved;
		header.length = bodyLength;
		// The header is always the first thing in head_, so everything later added with putHead
		// lands after it.
		putHead(&header, kHeaderSize);
	}

	// Appends to the fixed part.
	void putHead(const void *data, size_t length)
	{
		// There is no bound check here: head_ holds the header plus the largest fixed start any
		// send method adds, the image information.
		std::memcpy(head_.data() + headSize_, data, length);
		headSize_ += length;
	}

	void putCode(uint16_t code) { putHead(&code, sizeof(code)); }

	void setPayload(const void *data, size_t length)
	{
		payload_ = data;
		payloadSize_ = length;
	}

	int32_t writeTo(socket::IKELSocket &socket) const
	{
		// With no payload, a single-buffer write sends only the header and the fixed part.
		if (payloadSize_ == 0)
			return socket.write(head_.data(), headSize_);
		return socket.write(head_.data(), headSize_, payload_, payloadSize_);
	}

private:
	std::array<uint8_t, kHeaderSize + sizeof(KEL_IMAGE_INFO)> head_;
	size_t headSize_ = 0;
	const void *payload_ = nullptr;
	size_t payloadSize_ = 0;
};

std::shared_ptr<socket::IKELSocket> lockSocket(const std::weak_ptr<socket::IKELSocket> &weak)
{
	// The locked pointer keeps the socket alive for the whole call, even if its owner lets go of
	// it meanwhile.
	auto socket = weak.lock();
	if (!socket)
		throw std::runtime_error("socket closed.");
	return socket;
}

void checkPayload(const void *data, size_t length)
{
	// A null pointer is accepted only together with a zero length, as an empty vector gives.
	if (!data && length > 0)
		throw std::runtime_error("socket write buffer is nullptr");
}

// Reads until length bytes are in or the peer has closed; gives the count.
size_t readFully(socket::IKELSocket &socket, uint8_t *buffer, size_t length)
{
	size_t done = 0;
	while (done < length) {
		// A result of 0 (the peer closed) or less stops the loop with a short count; a read that
		// throws passes its exception on to the caller.
		const int received = socket.read(buffer + done, length - done);
		if (received <= 0)
			break;
		done += size_t(received);
	}
	return done;
}

MESSAGE_HEADER ReadHeader(socket::IKELSocket &socket)
{
	traceEnter();
	MESSAGE_HEADER header;
	// A header cut short by a closed peer is a failure, never handed on as a partial header.
	if (readFully(socket, reinterpret_cast<uint8_t *>(&header), kHeaderSize) != kHeaderSize)
		throw std::runtime_error("socket read failure.");
	traceExit();
	return header;
}

std::vector<uint8_t> ReadBody(socket::IKELSocket &socket, uint64_t length)
{
	traceEnter();
	std::vector<uint8_t> body(length);
	// A body cut short is never handed on with a made-up tail.
	if (readFully(socket, body.data(), body.size()) != body.size())
		throw std::runtime_error("socket read failure.");
	traceExit();
	return body;
}

} // namespace

Communicator::Communicator(std::weak_ptr<socket::IKELSocket> socket, uint64_t maxBodyLength)
	: _impl(std::make_shared<impl>(std::move(socket), maxBodyLength))
{
}

Communicator::~Communicator() = default;

void Communicator::SetMaxBodyLength(uint64_t maxBodyLength)
{
	_impl->maxBodyLength = maxBodyLength;
}

uint64_t Communicator::MaxBodyLength() const
{
	return _impl->maxBodyLength;
}

namespace {

int32_t sendMessage(const std::weak_ptr<socket::IKELSocket> &weak, const Message &message,
		    const CallSite &where = CallSite::current())
{
	auto socket = lockSocket(weak);
	// Ends the caller's trace, named by where, before the write; the write's result is returned
	// unchanged.
	traceExit(where);
	return message.writeTo(*socket);
}

// REQ and RESP with data: the code, then the caller's bytes. The trace lines
// name the caller.
int32_t sendCodeWithData(const std::weak_ptr<socket::IKELSocket> &weak, MARKER marker, const char *kind,
			 REQ_RESP code, const void *data, size_t length,
			 const CallSite &where = CallSite::current())
{
	traceEnter(where);
	detail::log(TobrixLoggerLogLevel::Info,
		    fmt::format("{} Type = {}, datalen = {}", kind, uint16_t(code), length));
	checkPayload(data, length);
	// The body is the 2-byte code followed by the data, so a REQ carrying 8 data bytes declares a
	// body length of 10.
	Message message(marker, 0, 2 + length);
	message.putCode(uint16_t(code));
	message.setPayload(data, length);
	return sendMessage(weak, message, where);
}

} // namespace

int32_t Communicator::SendAck()
{
	traceEnter();
	// ACK and NACK carry no body. Like the code-only messages they set kRecordReserved, while
	// IMAGE, AUDIO and the code-with-data messages set reserved to 0.
	return sendMessage(_impl->socket, Message(MARKER::ACK, MESSAGE_HEADER::kRecordReserved, 0));
}

int32_t Communicator::SendNack()
{
	traceEnter();
	return sendMessage(_impl->socket, Message(MARKER::NACK, MESSAGE_HEADER::kRecordReserved, 0));
}

int32_t Communicator::SendNotification(NOTIFICATION code)
{
	traceEnter();
	detail::log(TobrixLoggerLogLevel::Info, fmt::format("Notification Type = {}", uint16_t(code)));
	// The body is only the 2-byte code.
	Message message(MARKER::NOTIFICATION, MESSAGE_HEADER::kRecordReserved, 2);
	message.putCode(uint16_t(code));
	return sendMessage(_impl->socket, message);
}

int32_t Communicator::SendControl(CONTROL code)
{
	traceEnter();
	detail::log(TobrixLoggerLogLevel::Info, fmt::format("Control Type = {}", uint16_t(code)));
	Message message(MARKER::CONTROL, MESSAGE_HEADER::kRecordReserved, 2);
	message.putCode(uint16_t(code));
	return sendMessage(_impl->socket, message);
}

int32_t Communicator::SendControl(CONTROL, const std::vector<uint8_t> &)
{
	return 0;
}

int32_t Communicator::SendControl(CONTROL, const void *, size_t)
{
	return 0;
}

int32_t Communicator::SendImage(const KEL_IMAGE_INFO &info, const std::vector<uint8_t> &data)
{
	return SendImage(info, data.data(), data.size());
}

int32_t Communicator::SendImage(const KEL_IMAGE_INFO &info, const void *data, size_t length)
{
	traceEnter();
	detail::log(TobrixLoggerLogLevel::Info,
		    fmt::format("datalen = {}, width = {}, height = {}, frame = {}", length, info.width,
				info.height, info.frame));
	checkPayload(data, length);
	// The declared length covers the image information plus the pixels, for example
	// sizeof(KEL_IMAGE_INFO) + 3110400 for one 1920 x 1080 frame.
	Message message(MARKER::IMAGE, 0, sizeof(KEL_IMAGE_INFO) + length);
	message.putHead(&info, sizeof(info));
	message.setPayload(data, length);
	return sendMessage(_impl->socket, message);
}

int32_t Communicator::SendAudio(const std::vector<uint8_t> &data)
{
	return SendAudio(data.data(), data.size());
}

int32_t Communicator::SendAudio(const uint8_t *data, size_t length)
{
	traceEnter();
	detail::log(TobrixLoggerLogLevel::Info, fmt::format("datalen = {}", length));
	checkPayload(data, length);
	Message message(MARKER::AUDIO, 0, kAudioPrefixLength + length);
	// The prefix written is a zero uint32, and the declared length counts kAudioPrefixLength for
	// it.
	const uint32_t prefix = 0;
	message.putHead(&prefix, sizeof(prefix));
	message.setPayload(data, length);
	return sendMessage(_impl->socket, message);
}

int32_t Communicator::SendReq(REQ_RESP code)
{
	traceEnter();
	detail::log(TobrixLoggerLogLevel::Info, fmt::format("Request Type = {}", uint16_t(code)));
	Message message(MARKER::REQ, MESSAGE_HEADER::kRecordReserved, 2);
	message.putCode(uint16_t(code));
	return sendMessage(_impl->socket, message);
}

int32_t Communicator::SendReq(REQ_RESP code, const std::vector<uint8_t> &data)
{
	return SendReq(code, data.data(), data.size());
}

int32_t Communicator::SendReq(REQ_RESP code, const void *data, size_t length)
{
	return sendCodeWithData(_impl->socket, MARKER::REQ, "Request", code, data, length);
}

int32_t Communicator::SendResp(REQ_RESP code, const std::vector<uint8_t> &data)
{
	return SendResp(code, data.data(), data.size());
}

int32_t Communicator::SendResp(REQ_RESP code, const void *data, size_t length)
{
	return sendCodeWithData(_impl->socket, MARKER::RESP, "Response", code, data, length);
}

std::pair<MARKER, std::vector<uint8_t>> Communicator::ReadData()
{
	auto socket = lockSocket(_impl->socket);
	const MESSAGE_HEADER header = ReadHeader(*socket);
	const uint64_t length = header.length;
	// Refuse a body beyond the receiver's limit before allocating for it.
	if (length > _impl->maxBodyLength)
		throw std::runtime_error("socket read failure.");
	// A zero-length message, such as ACK or NACK, returns an empty body without reading further.
	if (length == 0)
		return { MARKER(header.marker), {} };
	// ReadBody throws if the peer closes before all length bytes have arrived.
	return { MARKER(header.marker), ReadBody(*socket, length) };
}

Communicator::Handler Communicator::Parse(MARKER marker)
{
	// Indexed by the marker's numeric value: entry i is the handler for the marker whose value is
	// i.
	static constexpr std::array<Handler, kMarkerCount> handlers = {
		&CommunicatorCallback::AckProc,		 &CommunicatorCallback::NackProc,
		&CommunicatorCallback::NotificationProc, &CommunicatorCallback::ControlProc,
		&CommunicatorCallback::ImageProc,	 &CommunicatorCallback::AudioProc,
		&CommunicatorCallback::ReqProc,		 &CommunicatorCallback::RespProc,
	};
	const auto index = uint16_t(marker);
	// A marker read from the wire can hold any 16-bit value, so a value past the table throws
	// instead of indexing beyond it.
	if (index >= handlers.size())
		throw std::runtime_error("invalid marker");
	return handlers[index];
}

} // namespace KELCommunicator
