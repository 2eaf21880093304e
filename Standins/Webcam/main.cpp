// Stand-in for the outside streaming program "Webcam".
//
//   Webcam -LRTSPCHECK <rtsp address>
//     The RTSP check of the application. Appends its arguments to
//     $KEL_WEBCAM_ARGS_FILE, sleeps $KEL_WEBCAM_RTSP_DELAY_MS milliseconds and
//     exits with the status in $KEL_WEBCAM_RTSP_STATUS (default 0).
//
// Environment (every variable is optional):
//   KEL_WEBCAM_ARGS_FILE       append argv[1..], one per line, then an empty line
//   KEL_WEBCAM_RTSP_DELAY_MS   RTSP check: milliseconds to wait before exiting
//   KEL_WEBCAM_RTSP_STATUS     RTSP check: exit status

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

long numberFrom(const char *variable, long fallback)
{
	const char *value = std::getenv(variable);
	if (!value || !*value)
		return fallback;
	char *end = nullptr;
	const long number = std::strtol(value, &end, 10);
	return (end && *end == '\0') ? number : fallback;
}

// One write per call, so that the lines of processes started at the same
// time do not interleave.
void recordArguments(int argc, char **argv)
{
	const char *path = std::getenv("KEL_WEBCAM_ARGS_FILE");
	if (!path || !*path)
		return;
	std::string text;
	for (int i = 1; i < argc; ++i) {
		text += argv[i];
		text += '\n';
	}
	text += '\n';
	const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
	if (fd < 0)
		return;
	[[maybe_unused]] ssize_t written = ::write(fd, text.data(), text.size());
	::close(fd);
}

int rtspCheck()
{
	const long delay = numberFrom("KEL_WEBCAM_RTSP_DELAY_MS", 0);
	if (delay > 0)
		std::this_thread::sleep_for(std::chrono::milliseconds(delay));
	return int(numberFrom("KEL_WEBCAM_RTSP_STATUS", 0)) & 0xff;
}

} // namespace

int main(int argc, char **argv)
{
	recordArguments(argc, argv);
	const std::string_view mode = argc > 1 ? argv[1] : "";
	if (mode == "-LRTSPCHECK")
		return rtspCheck();
	return 2;
}
