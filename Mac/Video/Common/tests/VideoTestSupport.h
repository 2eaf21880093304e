#pragma once

// Shared helpers of the video plug-in tests: where the slot builds and the
// stand-in programs are, the test's private temporary root, and bounded
// waiting.

#include <kel/camera/HostFaults.h>
#include <kel/camera/PlugInHost.h>
#include <kel/testing/Eventually.h>
#include <kel/testing/ThreadWait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <vector>

namespace videotest {

using namespace std::chrono_literals;

inline std::string pluginPath(int slot)
{
	return std::string(KEL_VIDEO_PLUGIN_DIR) + "/kel.video" + std::to_string(slot) + ".so";
}

// The temporary root that the plug-ins use in test builds.
inline std::filesystem::path tempRoot()
{
	const char *root = std::getenv("KEL_TEST_TMP_ROOT");
	return root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
}

inline std::string readFile(const std::filesystem::path &path)
{
	std::ifstream file(path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

inline std::vector<std::string> lines(const std::string &text)
{
	std::vector<std::string> result;
	std::stringstream stream(text);
	for (std::string line; std::getline(stream, line);)
		result.push_back(line);
	return result;
}

inline size_t countOf(const std::string &text, const std::string &what)
{
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
		++count;
	return count;
}

using kel::testing::eventually;

// True when a thread of this process is blocked in accept.
inline bool aThreadWaitsInAccept()
{
#ifdef SYS_accept
	return kel::testing::aThreadWaitsIn({ SYS_accept, SYS_accept4 });
#else
	return kel::testing::aThreadWaitsIn({ SYS_accept4 });
#endif
}

// Loads and initialises one slot build; fails the test when it cannot.
inline std::unique_ptr<kel::camera::PlugInHost> loadSlot(int slot)
{
	std::string error;
	auto host = kel::camera::PlugInHost::load(pluginPath(slot), &error);
	EXPECT_TRUE(host) << error;
	if (host) {
		EXPECT_EQ(host->initialize(), kCMIOHardwareNoError);
	}
	return host;
}

// Every fault the stand-in service noticed since the last call fails the
// test; the record starts empty again.
inline void expectNoHostFaults()
{
	for (const auto &fault : kel::camera::faults())
		ADD_FAILURE() << "camera service: " << fault;
	kel::camera::clearFaults();
}

} // namespace videotest

#include <kel/testbed/TestPattern.h>

#include <map>

namespace videotest {

// What a delivered buffer showed: the stand-in's frame number, kZeroFrame
// for an all-zero buffer, kOtherPicture for anything else.
inline constexpr int64_t kZeroFrame = -1;
inline constexpr int64_t kOtherPicture = -2;

inline int64_t inspectPixels(const kel::camera::DeliveredFrame &frame, CVPixelBufferRef pixels)
{
	const auto *luma = static_cast<const uint8_t *>(CVPixelBufferGetBaseAddressOfPlane(pixels, 0));
	const auto *chroma = static_cast<const uint8_t *>(CVPixelBufferGetBaseAddressOfPlane(pixels, 1));
	if (!luma || !chroma)
		return kOtherPicture;
	if (auto number = kel::testbed::readFrameNumber(luma, int(frame.width), frame.bytesPerRow[0]))
		return *number;
	for (size_t row = 0; row < frame.height; ++row)
		for (size_t i = row % 61; i < frame.width; i += 61)
			if (luma[row * frame.bytesPerRow[0] + i] || (row % 2 == 0 && chroma[row / 2 * frame.bytesPerRow[1] + i]))
				return kOtherPicture;
	return kZeroFrame;
}

// The files and behaviour of the stand-in streaming program that the next
// stream start launches. Every KEL_WEBCAM_ variable not given is cleared,
// and so is the test setting of the retry wait.
struct WebcamSetup {
	std::filesystem::path folder;
	std::filesystem::path args;
	std::filesystem::path report;

	WebcamSetup(const std::string &name, const std::map<std::string, std::string> &settings = {})
	{
		// A private temporary root for this case: marker file, log files
		// and socket folders land there.
		folder = tempRootBase() / name;
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder);
		setenv("KEL_TEST_TMP_ROOT", folder.c_str(), 1);
		setenv("KEL_TEST_SYSLOG_FILE", (folder / "syslog.txt").c_str(), 1);
		args = folder / "webcam-args.txt";
		report = folder / "webcam-report.txt";
		for (const char *variable : { "KEL_WEBCAM_FPS", "KEL_WEBCAM_COUNT", "KEL_WEBCAM_NOTIFY",
					      "KEL_WEBCAM_IMAGE_BYTES", "KEL_WEBCAM_MODE", "KEL_TEST_RETRY_WAIT_MS" })
			unsetenv(variable);
		setenv("KEL_WEBCAM_ARGS_FILE", args.c_str(), 1);
		setenv("KEL_WEBCAM_REPORT_FILE", report.c_str(), 1);
		setenv("KEL_WEBCAM_LIFETIME_MS", "60000", 1);
		for (const auto &[variable, value] : settings)
			setenv(variable.c_str(), value.c_str(), 1);
		unsetenv("KEL_TEST_NO_UNIQUE_SOCKET_FOLDER");
	}

	// Outside the build tree, whose depth is not ours to choose: the
	// plug-in binds its local socket below this folder, and a socket path
	// may not be longer than 107 bytes. Removed when the program ends.
	static std::filesystem::path tempRootBase()
	{
		static const struct ShortBase {
			std::filesystem::path path;
			ShortBase()
			{
				std::string name = (std::filesystem::temp_directory_path() / "kel-video-XXXXXX").string();
				if (mkdtemp(name.data()))
					path = name;
				else
					ADD_FAILURE() << "cannot make a temporary folder: " << std::strerror(errno);
			}
			~ShortBase()
			{
				std::error_code error;
				std::filesystem::remove_all(path, error);
			}
		} base;
		return base.path;
	}

	void writeMarker(const std::string &content) const
	{
		std::ofstream(folder / "Ferrowisp.fw") << content;
	}

	std::string syslog() const { return readFile(folder / "syslog.txt"); }
	std::string eventLog(int index) const
	{
		return readFile(folder / ("KELDriver_Video" + std::to_string(index) + ".log"));
	}
	std::vector<std::string> reports() const { return lines(readFile(report)); }
	// The argument lists of every launch, in launch order.
	std::vector<std::vector<std::string>> launches() const
	{
		std::vector<std::vector<std::string>> all(1);
		for (const auto &line : lines(readFile(args))) {
			if (line.empty())
				all.emplace_back();
			else
				all.back().push_back(line);
		}
		all.pop_back();
		return all;
	}
};

// One slot build, loaded once for all cases of a test suite; each case ends
// with the stream stopped, and the suite with the service's teardown and
// release of the plug-in, as at the end of every program that used the
// camera. Any fault the service noticed fails the case.
template<int Slot>
class LoadedSlot : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		WebcamSetup setup("load");
		host = loadSlot(Slot);
	}
	static void TearDownTestSuite()
	{
		host.reset();
		expectNoHostFaults();
	}
	void TearDown() override
	{
		// Whatever a case left running.
		if (host)
			host->stopStream();
		expectNoHostFaults();
	}

	static inline std::unique_ptr<kel::camera::PlugInHost> host;
};

inline std::chrono::milliseconds timed(const std::function<void()> &action)
{
	const auto start = std::chrono::steady_clock::now();
	action();
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

} // namespace videotest
