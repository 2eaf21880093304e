// kel-link-peer: connects to a link receiver, sends the messages its
// command line lists, reads and counts the ACKs, and reports what it received.
//
//   kel-link-peer (--local PATH | --tcp HOST PORT) STEP...
//
// Steps, run in order:
//   ack | nack                       header-only messages
//   notification CODE | control CODE | req CODE
//   image WIDTH HEIGHT FRAME N       IMAGE with N pattern bytes
//   audio N | req-data CODE N | resp CODE N
//   raw HEX                          these bytes as they are (e.g. a cut header)
//   sleep MS
//   wait-acks N [MS]                 until N ACKs arrived (default 5000 ms)
//   close-write                      end the sending direction
// Pattern bytes: byte i is i % 251.
//
// At the end the peer ends its sending direction and waits up to 2 s for the
// receiver to close, then prints one line per message received from it
// ("received marker=M length=L"), ACKs left out, and "acks=N".
// Exit status: 0 done, 1 no connection, 2 bad command line, 3 a wait-acks
// ran out of time, 4 a send failed.

#include "kel/standins/LinkPeer.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

using namespace std::chrono_literals;
using KELCommunicator::protocol::CONTROL;
using KELCommunicator::protocol::KEL_IMAGE_INFO;
using KELCommunicator::protocol::MARKER;
using KELCommunicator::protocol::NOTIFICATION;
using KELCommunicator::protocol::REQ_RESP;
using kel::standins::LinkPeer;
using kel::standins::patternBytes;

namespace {

struct UsageError : std::runtime_error {
	using std::runtime_error::runtime_error;
};

struct WaitTimeout : std::runtime_error {
	using std::runtime_error::runtime_error;
};

class Arguments
{
public:
	Arguments(int argc, char **argv) : argc_(argc), argv_(argv) {}

	bool done() const { return next_ >= argc_; }
	bool hasNumber() const
	{
		if (done())
			return false;
		std::string_view text(argv_[next_]);
		return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
	}
	std::string_view text()
	{
		if (done())
			throw UsageError("missing argument");
		return argv_[next_++];
	}
	template<typename T>
	T number()
	{
		std::string_view value = text();
		T result{};
		auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
		if (error != std::errc() || end != value.data() + value.size())
			throw UsageError("not a number: " + std::string(value));
		return result;
	}

private:
	int argc_;
	char **argv_;
	int next_ = 1;
};

std::vector<uint8_t> parseHex(std::string_view hex)
{
	if (hex.size() % 2 != 0)
		throw UsageError("odd number of hex digits");
	std::vector<uint8_t> bytes;
	for (size_t i = 0; i < hex.size(); i += 2) {
		uint8_t byte;
		auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
		if (error != std::errc() || end != hex.data() + i + 2)
			throw UsageError("bad hex: " + std::string(hex));
		bytes.push_back(byte);
	}
	return bytes;
}

std::unique_ptr<LinkPeer> connect(Arguments &args)
{
	const std::string_view mode = args.text();
	if (mode == "--local")
		return LinkPeer::connectLocal(std::string(args.text()));
	if (mode == "--tcp") {
		const std::string host(args.text());
		return LinkPeer::connectTcp(host, std::string(args.text()));
	}
	throw UsageError("expected --local or --tcp");
}

void runStep(LinkPeer &peer, Arguments &args)
{
	auto &link = peer.communicator();
	const std::string_view step = args.text();

	if (step == "ack") {
		link.SendAck();
	} else if (step == "nack") {
		link.SendNack();
	} else if (step == "notification") {
		link.SendNotification(NOTIFICATION(args.number<uint16_t>()));
	} else if (step == "control") {
		link.SendControl(CONTROL(args.number<uint16_t>()));
	} else if (step == "req") {
		link.SendReq(REQ_RESP(args.number<uint16_t>()));
	} else if (step == "image") {
		KEL_IMAGE_INFO info;
		info.width = args.number<int32_t>();
		info.height = args.number<int32_t>();
		info.frame = args.number<int64_t>();
		link.SendImage(info, patternBytes(args.number<size_t>()));
	} else if (step == "audio") {
		link.SendAudio(patternBytes(args.number<size_t>()));
	} else if (step == "req-data") {
		const auto code = REQ_RESP(args.number<uint16_t>());
		link.SendReq(code, patternBytes(args.number<size_t>()));
	} else if (step == "resp") {
		const auto code = REQ_RESP(args.number<uint16_t>());
		link.SendResp(code, patternBytes(args.number<size_t>()));
	} else if (step == "raw") {
		peer.sendRaw(parseHex(args.text()));
	} else if (step == "sleep") {
		std::this_thread::sleep_for(std::chrono::milliseconds(args.number<unsigned>()));
	} else if (step == "wait-acks") {
		const auto count = args.number<uint64_t>();
		const auto timeout = std::chrono::milliseconds(args.hasNumber() ? args.number<unsigned>() : 5000);
		if (!peer.waitForAcks(count, timeout))
			throw WaitTimeout("waited in vain for " + std::to_string(count) + " ACKs");
	} else if (step == "close-write") {
		peer.shutdownWrite();
	} else {
		throw UsageError("unknown step: " + std::string(step));
	}
}

void report(const LinkPeer &peer)
{
	for (const auto &message : peer.received()) {
		if (message.marker == MARKER::ACK)
			continue;
		std::printf("received marker=%u length=%zu\n", unsigned(message.marker), message.body.size());
	}
	std::printf("acks=%llu\n", static_cast<unsigned long long>(peer.ackCount()));
	std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
	// A receiver that goes away must show as a failed send, not end us.
	std::signal(SIGPIPE, SIG_IGN);

	Arguments args(argc, argv);
	std::unique_ptr<LinkPeer> peer;
	try {
		peer = connect(args);
	} catch (const UsageError &error) {
		std::fprintf(stderr, "kel-link-peer: %s\n", error.what());
		return 2;
	} catch (const std::exception &error) {
		std::fprintf(stderr, "kel-link-peer: %s\n", error.what());
		return 1;
	}

	int status = 0;
	try {
		while (!args.done())
			runStep(*peer, args);
	} catch (const UsageError &error) {
		std::fprintf(stderr, "kel-link-peer: %s\n", error.what());
		status = 2;
	} catch (const WaitTimeout &error) {
		std::fprintf(stderr, "kel-link-peer: %s\n", error.what());
		status = 3;
	} catch (const std::exception &error) {
		std::fprintf(stderr, "kel-link-peer: send failure: %s\n", error.what());
		status = 4;
	}

	peer->shutdownWrite();
	peer->waitForEnd(2s);
	report(*peer);
	return status;
}
