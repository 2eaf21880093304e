// The frame receiver against a streaming program that misbehaves, and the
// socket folder: retries, prompt stops, cut and odd messages.

#include "VideoTestSupport.h"

#include <KELCommunicator/Protocol.h>

#include <cstring>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace videotest;

namespace {

class SlotTwo : public LoadedSlot<2>
{
protected:
	// Frames whose picture was the stand-in's, and all-zero ones.
	static std::pair<size_t, size_t> pictures(const kel::camera::StreamConsumer &consumer)
	{
		size_t withPicture = 0;
		size_t zero = 0;
		for (const auto &frame : consumer.frames()) {
			withPicture += frame.tag >= 0;
			zero += frame.tag == kZeroFrame;
		}
		return { withPicture, zero };
	}
};

// Seconds since midnight of an event log line's time stamp.
double lineTime(const std::string &line)
{
	const size_t at = line.find("]\t[") + 3;
	const int hours = std::stoi(line.substr(at + 11, 2));
	const int minutes = std::stoi(line.substr(at + 14, 2));
	const double seconds = std::stod(line.substr(at + 17, line.find(']', at) - at - 17));
	return hours * 3600.0 + minutes * 60.0 + seconds;
}

TEST_F(SlotTwo, AProgramThatExitsAtOnceIsStartedAgainEvery500ms)
{
	WebcamSetup setup("exits", { { "KEL_WEBCAM_MODE", "exit-after-connect" } });
	setup.writeMarker("4");
	ASSERT_TRUE(host);
	kel::camera::StreamConsumer consumer(*host, inspectPixels);
	ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);
	auto failures = [&] { return countOf(setup.eventLog(1), "socket read failure."); };
	ASSERT_TRUE(eventually([&] { return failures() >= 5; }, 60s));
	ASSERT_TRUE(consumer.waitForFrames(10, 30s));
	ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);

	// One Danger line per attempt, and the attempts at least 500 ms apart.
	// A busy machine stretches some gaps (each includes starting the
	// program); the pace shows in the shortest.
	std::vector<double> times;
	for (const auto &line : lines(setup.eventLog(1))) {
		EXPECT_EQ(line.rfind("[Danger]", 0), 0u) << line;
		if (line.find("socket read failure.") != std::string::npos)
			times.push_back(lineTime(line));
	}
	ASSERT_GE(times.size(), 5u);
	double shortest = 1e9;
	for (size_t i = 1; i < times.size(); ++i) {
		EXPECT_GE(times[i] - times[i - 1], 0.49) << i;
		shortest = std::min(shortest, times[i] - times[i - 1]);
	}
	EXPECT_LT(shortest, 5.0);
	const auto launches = setup.launches();
	EXPECT_GE(launches.size(), times.size());
	for (const auto &arguments : launches)
		EXPECT_EQ(arguments.at(2), "1");

	// Zero frames meanwhile, still delivered.
	const auto [withPicture, zero] = pictures(consumer);
	EXPECT_EQ(withPicture, 0u);
	EXPECT_GE(zero, 10u);
}

TEST_F(SlotTwo, AStopInTheRetryWaitDoesNotWaitItOut)
{
	// A wait far longer than any stop may take.
	WebcamSetup setup("retrywait", { { "KEL_WEBCAM_MODE", "exit-after-connect" },
					 { "KEL_TEST_RETRY_WAIT_MS", "120000" } });
	setup.writeMarker("4");
	ASSERT_TRUE(host);
	ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);
	// After its first failure the loop waits before the next attempt.
	ASSERT_TRUE(eventually([&] { return setup.eventLog(1).find("socket read failure.") != std::string::npos; },
			       30s));
	EXPECT_LT(timed([&] { host->stopStream(); }), 60s);
	EXPECT_EQ(setup.launches().size(), 1u);
	unsetenv("KEL_TEST_RETRY_WAIT_MS");
}

TEST_F(SlotTwo, StopIsPromptWithAProgramThatNeverConnects)
{
	WebcamSetup setup("never", { { "KEL_WEBCAM_MODE", "never-connect" }, { "KEL_WEBCAM_LIFETIME_MS", "3000" } });
	ASSERT_TRUE(host);
	ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);
	ASSERT_TRUE(eventually([&] { return setup.launches().size() == 1; }, 30s));
	// The loop waits in accept; the stop must wake it, or it waits for ever.
	ASSERT_TRUE(eventually(aThreadWaitsInAccept, 30s));
	EXPECT_LT(timed([&] { host->stopStream(); }), 30s);
}

TEST_F(SlotTwo, StopIsPromptWithAProgramThatNeverReads)
{
	WebcamSetup setup("noread", { { "KEL_WEBCAM_MODE", "no-read" } });
	setup.writeMarker("4");
	ASSERT_TRUE(host);
	ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);
	// The ACKs pile up until a send gives up.
	ASSERT_TRUE(eventually([&] { return setup.eventLog(1).find("socket write failure") != std::string::npos; },
			       30s));
	// A stop that blocked on its CONTROL STOP would wait until the program
	// ends, a minute after it started.
	EXPECT_LT(timed([&] { host->stopStream(); }), 30s);
	// The program whose connection was dropped learns it.
	ASSERT_TRUE(eventually([&] { return !setup.reports().empty(); }, 30s));
	EXPECT_NE(setup.reports()[0].find("socket write failure"), std::string::npos) << setup.reports()[0];
}

// In a child process: connects to path as another user (euid nobody, while
// the folder is still entered as root), sends one NOTIFICATION and waits
// for an answer. Exits 0 when the connection ends unanswered (the plug-in
// may have closed it even before the message went out), 1 when an ACK
// came, 2 when it could not connect.
int connectAsAnotherUser(const std::string &path)
{
	const pid_t child = fork();
	if (child == 0) {
		if (seteuid(65534) != 0)
			_exit(2);
		setfsuid(0);
		const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
		sockaddr_un address{};
		address.sun_family = AF_UNIX;
		std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
		if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
			_exit(2);
		KELCommunicator::protocol::MESSAGE_HEADER header;
		header.marker = uint16_t(KELCommunicator::protocol::MARKER::NOTIFICATION);
		header.length = 2;
		uint8_t message[sizeof header + 2] = {};
		std::memcpy(message, &header, sizeof header);
		if (send(fd, message, sizeof message, MSG_NOSIGNAL) != ssize_t(sizeof message))
			_exit(0);
		timeval timeout{ 30, 0 };
		setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
		uint8_t answer[sizeof header];
		_exit(recv(fd, answer, sizeof answer, MSG_WAITALL) == ssize_t(sizeof answer) ? 1 : 0);
	}
	int status = 0;
	waitpid(child, &status, 0);
	return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

TEST_F(SlotTwo, OnlyAPeerOfOurOwnUserIsServed)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "only root can connect as another user";
	WebcamSetup setup("peer", { { "KEL_WEBCAM_MODE", "never-connect" }, { "KEL_WEBCAM_LIFETIME_MS", "5000" } });
	setup.writeMarker("4");
	ASSERT_TRUE(host);
	ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);
	ASSERT_TRUE(eventually([&] { return setup.launches().size() == 1; }, 30s));
	const std::string path = setup.launches()[0].at(1);

	EXPECT_EQ(connectAsAnotherUser(path), 0);
	EXPECT_TRUE(eventually([&] { return setup.eventLog(1).find("peer refused.") != std::string::npos; }, 30s));
	ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);
	EXPECT_EQ(setup.eventLog(1).find("recieve marker"), std::string::npos);
}

TEST_F(SlotTwo, AnInvalidMarkerAbandonsTheConnection)
{
	WebcamSetup setup("invalid", { { "KEL_WEBCAM_MODE", "invalid-marker" } });
	setup.writeMarker("2");
	ASSERT_TRUE(host);
	ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);
	ASSERT_TRUE(eventually([&] { return setup.launches().size() >= 2; }, 30s));
	ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);
	const std::string log = setup.eventLog(1);
	EXPECT_NE(log.find("[Danger]"), std::string::npos);
	EXPECT_NE(log.find("invalid marker"), std::string::npos);
	EXPECT_NE(log.find("recieve marker = 9"), std::string::npos);
	// The invalid message got no ACK; the frame before it did.
	ASSERT_TRUE(eventually([&] { return !setup.reports().empty(); }, 30s));
	EXPECT_NE(setup.reports()[0].find("sent=2 acks=1 "), std::string::npos) << setup.reports()[0];
}

TEST_F(SlotTwo, AnImageBodyShorterThanItsHeaderIsIgnored)
{
	WebcamSetup setup("short", { { "KEL_WEBCAM_MODE", "short-image" } });
	setup.writeMarker("2");
	ASSERT_TRUE(host);
	kel::camera::StreamConsumer consumer(*host, inspectPixels);
	ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);
	ASSERT_TRUE(eventually([&] { return pictures(consumer).first >= 5; }, 30s));
	ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);
	const std::string log = setup.eventLog(1);
	EXPECT_NE(log.find("image body too short: 10 bytes"), std::string::npos);
	// The connection went on: the frames after it, on the same connection,
	// were taken. (Their handlers may run before its handler.)
	EXPECT_EQ(setup.launches().size(), 1u);
	EXPECT_NE(log.find("frame no = 0,"), std::string::npos);
}

// The trace line that ends the storing of a received frame.
const std::string kStoredImage = "[func:PutImage]\t<<<<<<<<<<<<<<<<<<<<";

TEST_F(SlotTwo, OnlyAFrameOfAtLeastTheSlotsSizeFillsTheBuffer)
{
	ASSERT_TRUE(host);
	struct Case {
		long bytes;
		bool picture;
	};
	for (const auto &row : { Case{ 1382400, true }, Case{ 1000000, false }, Case{ 2000000, true } }) {
		SCOPED_TRACE(row.bytes);
		WebcamSetup setup("size" + std::to_string(row.bytes),
				  { { "KEL_WEBCAM_IMAGE_BYTES", std::to_string(row.bytes) } });
		// Every trace line: the end of storing a frame shows in the log.
		setup.writeMarker("0");
		kel::camera::StreamConsumer consumer(*host, inspectPixels);
		ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);
		// Once a frame of that size is stored, the buffers made after it
		// show it, or zeros.
		ASSERT_TRUE(eventually([&] { return setup.eventLog(1).find(kStoredImage) != std::string::npos; }, 30s));
		ASSERT_TRUE(consumer.waitForFrames(consumer.frameCount() + 5, 30s));
		ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);
		const auto [withPicture, zero] = pictures(consumer);
		EXPECT_EQ(withPicture > 0, row.picture);
		EXPECT_EQ(withPicture + zero, consumer.frameCount());
	}
}

// Leaves a socket file at path that nobody listens on, as a program that
// ended without cleaning up does.
void plantStaleSocket(const std::string &path)
{
	const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
	ASSERT_GE(fd, 0);
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
	EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
	close(fd);
	EXPECT_TRUE(std::filesystem::is_socket(path));
}

TEST_F(SlotTwo, TheFallbackSocketFolderIsUsedOnlyWhenPrivate)
{
	ASSERT_TRUE(host);
	WebcamSetup setup("fallback", { { "KEL_WEBCAM_COUNT", "1" } });
	setup.writeMarker("2");
	setenv("KEL_TEST_NO_UNIQUE_SOCKET_FOLDER", "1", 1);
	const auto folder = setup.folder / "KEL_000001";
	const std::string socketPath = (folder / "KELsocket.sock").string();

	// Made when missing, then reused with a stale socket file replaced;
	// each time the program connects and its frame arrives. A stop takes
	// the socket file away and leaves the folder.
	for (int start = 1; start <= 2; ++start) {
		SCOPED_TRACE(start);
		if (start == 2)
			plantStaleSocket(socketPath);
		ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);
		ASSERT_TRUE(eventually([&] { return setup.launches().size() == size_t(start); }, 30s));
		EXPECT_EQ(setup.launches().back().at(1), socketPath);
		EXPECT_TRUE(eventually([&] { return countOf(setup.eventLog(1), "frame no = 0,") == size_t(start); }, 30s));
		ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);
		EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socketPath)));
	}
	struct stat status {};
	ASSERT_EQ(lstat(folder.c_str(), &status), 0);
	EXPECT_EQ(status.st_mode & 0777, 0700u);

	// A folder that others can enter, or that belongs to someone else, is
	// refused like any folder error: no program is started.
	struct Refusal {
		mode_t mode;
		bool foreign;
	};
	for (const auto &row : { Refusal{ 0755, false }, Refusal{ 0700, true } }) {
		if (row.foreign && geteuid() != 0)
			continue; // only root can give the folder away
		ASSERT_EQ(chmod(folder.c_str(), row.mode), 0);
		if (row.foreign) {
			ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
		}
		const size_t launched = setup.launches().size();
		const size_t failures = countOf(setup.eventLog(1), "socket folder failure");
		ASSERT_EQ(host->startStream(), kCMIOHardwareNoError);
		EXPECT_TRUE(eventually([&] { return countOf(setup.eventLog(1), "socket folder failure") > failures; }, 30s));
		ASSERT_EQ(host->stopStream(), kCMIOHardwareNoError);
		EXPECT_EQ(setup.launches().size(), launched);
	}
	unsetenv("KEL_TEST_NO_UNIQUE_SOCKET_FOLDER");
}

} // namespace
