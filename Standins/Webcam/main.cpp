// Stand-in for the outside streaming program "Webcam".
//
//   Webcam -LRTSPCHECK <rtsp address>
//     The RTSP check of the application: sleeps $KEL_WEBCAM_RTSP_DELAY_MS
//     milliseconds and exits with the status in $KEL_WEBCAM_RTSP_STATUS
//     (default 0).
//
//   Webcam -LLumoraLauncher <socket path> <k>
//     Feeds camera slot k + 1: connects to the local stream socket and sends
//     IMAGE messages of the slot's size (1280 x 720 for k 0 to 2, 1920 x 1080
//     for k 3 and 4) carrying the moving test pattern of TestPattern.h, reads
//     the ACKs, and exits on CONTROL STOP or when the connection ends.
//
// Environment (every variable is optional):
//   KEL_WEBCAM_ARGS_FILE     append argv[1..], one per line, then an empty line
//   KEL_WEBCAM_RTSP_DELAY_MS RTSP check: milliseconds to wait before exiting
//   KEL_WEBCAM_RTSP_STATUS   RTSP check: exit status
//   KEL_WEBCAM_RTSP_HELPER_PID_FILE
//                            RTSP check: first start a helper process that
//                            lives as long as the check, and append its pid
//   KEL_WEBCAM_FPS           frames a second (default 30)
//   KEL_WEBCAM_COUNT         send this many frames, then only wait for STOP
//   KEL_WEBCAM_NOTIFY        send one NOTIFICATION with this code first
//   KEL_WEBCAM_IMAGE_BYTES   pixel bytes per IMAGE instead of the slot's size
//                            (cut from, or padded after, the pattern)
//   KEL_WEBCAM_LIFETIME_MS   exit after this long whatever happens (default 60000)
//   KEL_WEBCAM_REPORT_FILE   append one line when exiting:
//                            "pid=P sent=N acks=A stop=0|1 end=<reason>"
//                            (sent counts the messages that want an ACK)
//   KEL_WEBCAM_MODE          how to misbehave:
//     exit-after-connect     connect, then exit at once
//     never-connect          never connect; wait out the lifetime
//     invalid-marker         send one frame, then a message with marker 9
//     short-image            send an IMAGE whose body (10 bytes) is shorter
//                            than its 16-byte header, then frames as usual
//     no-read                never read: flood the receiver with small
//                            NOTIFICATION messages whose ACKs nobody reads

#include <kel/standins/LinkPeer.h>
#include <kel/testbed/TestPattern.h>

#include <KELCommunicator/Communicator.h>
#include <KELCommunicator/KELSocket.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fmt/format.h>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using KELCommunicator::protocol::MARKER;

long numberFrom(const char *variable, long fallback)
{
	const char *value = std::getenv(variable);
	if (!value || !*value)
		return fallback;
	char *end = nullptr;
	const long number = std::strtol(value, &end, 10);
	return (end && *end == '\0') ? number : fallback;
}

std::string textFrom(const char *variable)
{
	const char *value = std::getenv(variable);
	return value ? value : "";
}

// One write per call, so that the lines of programs started at the same time
// do not interleave.
void appendTo(const std::string &path, const std::string &text)
{
	if (path.empty())
		return;
	const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
	if (fd < 0)
		return;
	[[maybe_unused]] ssize_t written = ::write(fd, text.data(), text.size());
	::close(fd);
}

void recordArguments(int argc, char **argv)
{
	std::string text;
	for (int i = 1; i < argc; ++i) {
		text += argv[i];
		text += '\n';
	}
	text += '\n';
	appendTo(textFrom("KEL_WEBCAM_ARGS_FILE"), text);
}

int rtspCheck()
{
	const long delay = numberFrom("KEL_WEBCAM_RTSP_DELAY_MS", 0);
	// A helper that lives as long as the check, as a real player's would.
	const std::string helperPidFile = textFrom("KEL_WEBCAM_RTSP_HELPER_PID_FILE");
	if (!helperPidFile.empty()) {
		const pid_t helper = ::fork();
		if (helper == 0) {
			std::this_thread::sleep_for(std::chrono::milliseconds(delay));
			::_exit(0);
		}
		if (helper > 0)
			appendTo(helperPidFile, fmt::format("{}\n", helper));
	}
	if (delay > 0)
		std::this_thread::sleep_for(std::chrono::milliseconds(delay));
	return int(numberFrom("KEL_WEBCAM_RTSP_STATUS", 0)) & 0xff;
}

struct Report {
	uint64_t sent = 0;
	uint64_t acks = 0;
	bool stop = false;
	std::string end;
};

void writeReport(const Report &report)
{
	appendTo(textFrom("KEL_WEBCAM_REPORT_FILE"), fmt::format("pid={} sent={} acks={} stop={} end={}\n", getpid(),
								  report.sent, report.acks, report.stop ? 1 : 0,
								  report.end));
}

// Ends the program once its lifetime is over, whatever it is waiting for.
void startLifetimeGuard()
{
	const long lifetime = numberFrom("KEL_WEBCAM_LIFETIME_MS", 60000);
	std::thread([lifetime] {
		std::this_thread::sleep_for(std::chrono::milliseconds(lifetime));
		appendTo(textFrom("KEL_WEBCAM_REPORT_FILE"), fmt::format("pid={} end=lifetime\n", getpid()));
		_exit(3);
	}).detach();
}

std::vector<uint8_t> header(uint16_t marker, uint64_t length)
{
	KELCommunicator::protocol::MESSAGE_HEADER head;
	head.marker = marker;
	head.reserved = 0;
	head.length = length;
	std::vector<uint8_t> bytes(sizeof head);
	std::memcpy(bytes.data(), &head, sizeof head);
	return bytes;
}

// Sends small messages without ever reading, so that the receiver's ACKs
// pile up; then holds the connection until the receiver drops it.
int noRead(const std::string &path)
{
	auto socket = std::make_shared<KELCommunicator::socket::KELSocket>();
	socket->socket(KELCommunicator::socket::KELSocket::SOCKET_DOMAIN::LOCAL,
		       KELCommunicator::socket::KELSocket::SOCKET_TYPE::STREAM);
	socket->connect(path, "");
	KELCommunicator::Communicator communicator(socket);
	Report report;
	try {
		for (;;) {
			communicator.SendNotification(KELCommunicator::protocol::NOTIFICATION(1));
			++report.sent;
		}
	} catch (const std::exception &failure) {
		report.end = failure.what();
	}
	writeReport(report);
	return 0;
}

int stream(const std::string &path, int index)
{
	const std::string mode = textFrom("KEL_WEBCAM_MODE");
	if (mode == "never-connect") {
		for (;;)
			std::this_thread::sleep_for(std::chrono::seconds(1));
	}
	if (mode == "no-read")
		return noRead(path);

	std::atomic<bool> stopped{ false };
	std::unique_ptr<kel::standins::LinkPeer> peer;
	try {
		peer = kel::standins::LinkPeer::connectLocal(path, [&](const kel::standins::ReceivedMessage &message) {
			if (message.marker == MARKER::CONTROL && message.body.size() >= 2 && message.body[0] == 0 &&
			    message.body[1] == 0)
				stopped = true;
		});
	} catch (const std::exception &failure) {
		writeReport({ 0, 0, false, failure.what() });
		return 1;
	}
	if (mode == "exit-after-connect") {
		writeReport({ 0, 0, false, "exit-after-connect" });
		_exit(0);
	}

	const int width = index >= 3 ? 1920 : 1280;
	const int height = index >= 3 ? 1080 : 720;
	const long fps = std::max(1L, numberFrom("KEL_WEBCAM_FPS", 30));
	const long count = numberFrom("KEL_WEBCAM_COUNT", -1);
	const long imageBytes = numberFrom("KEL_WEBCAM_IMAGE_BYTES", long(kel::testbed::frameBytes(width, height)));
	const auto interval = std::chrono::nanoseconds(1000000000L / fps);

	Report report;
	auto &communicator = peer->communicator();
	try {
		if (const long code = numberFrom("KEL_WEBCAM_NOTIFY", -1); code >= 0) {
			communicator.SendNotification(KELCommunicator::protocol::NOTIFICATION(code));
			++report.sent;
		}
		if (mode == "short-image") {
			auto bytes = header(uint16_t(MARKER::IMAGE), 10);
			bytes.resize(bytes.size() + 10, 7);
			peer->sendRaw(bytes);
			++report.sent;
		}

		kel::testbed::PatternPainter painter(width, height);
		// Only a frame longer than the slot's needs a buffer of its own.
		const size_t length = size_t(std::max(0L, imageBytes));
		std::vector<uint8_t> longer(length > kel::testbed::frameBytes(width, height) ? length : 0);
		auto next = Clock::now();
		bool sending = true;
		for (int64_t frame = 0; !stopped && !peer->ended(); ++frame) {
			if (sending && (count < 0 || frame < count)) {
				const auto &pixels = painter.paint(frame);
				if (longer.empty()) {
					communicator.SendImage({ width, height, frame }, pixels.data(), length);
				} else {
					std::memcpy(longer.data(), pixels.data(), pixels.size());
					communicator.SendImage({ width, height, frame }, longer);
				}
				++report.sent;
				if (mode == "invalid-marker" && frame == 0) {
					peer->sendRaw(header(9, 0));
					++report.sent;
					sending = false;
				}
			}
			next += interval;
			std::this_thread::sleep_until(next);
		}
	} catch (const std::exception &failure) {
		report.end = failure.what();
	}
	// Let the last ACKs (and a CONTROL STOP that came before a failed
	// send) reach the reader before counting them.
	peer->waitForEnd(std::chrono::milliseconds(report.end.empty() ? 200 : 1000));
	report.acks = peer->ackCount();
	report.stop = stopped;
	if (report.end.empty())
		report.end = stopped ? "stop" : peer->endReason();
	writeReport(report);
	return 0;
}

} // namespace

int main(int argc, char **argv)
{
	recordArguments(argc, argv);
	const std::string_view mode = argc > 1 ? argv[1] : "";
	if (mode == "-LRTSPCHECK")
		return rtspCheck();
	if (mode == "-LLumoraLauncher" && argc == 4) {
		std::signal(SIGPIPE, SIG_IGN);
		startLifetimeGuard();
		return stream(argv[2], std::atoi(argv[3]));
	}
	return 2;
}
