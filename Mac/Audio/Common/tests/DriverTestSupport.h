#pragma once

// The real plug-in bundle, loaded once per test program by the stand-in
// audio server's host library, and the stand-in sender as a real process.

#include <AudioServer/PlugInHost.h>

#include <kel/platform/ProcessLauncher.h>
#include <kel/testing/Eventually.h>
#include <kel/testbed/SoundPacer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace audiotest {

using kel::audioserver::address;
using kel::audioserver::PlugInHost;

inline constexpr AudioObjectID kPlugIn = 1;
inline constexpr AudioObjectID kBox = 2;
inline constexpr AudioObjectID kDevice = 3;
inline constexpr AudioObjectID kInputStream = 4;
inline constexpr AudioObjectID kOutputStream = 8;

// Loaded once and kept for the life of the program, as the audio server
// keeps its drivers: the driver holds on to the host. Every test fails when
// the host found the driver breaking a rule during it.
PlugInHost &host();

inline std::string standin(const char *name)
{
	return std::string(KEL_STANDIN_DIR) + "/" + name;
}

using kel::testing::eventually;
using kel::testing::kPatience;

// Paces a sender by the frames of the counting pattern that the cycles
// read (kel/testbed/SoundPacer.h).
class Pacer
{
public:
	Pacer(std::string path, size_t blockFrames);

	const std::string &path() const { return pacer_.path(); }

	// Counts the frames of the counting pattern in one cycle's input and
	// gives the credit they make room for.
	void heard(const std::vector<uint8_t> &input);

private:
	kel::testbed::SoundPacer pacer_;
	uint64_t framesHeard_ = 0;
};

// The stand-in audio sender as a child process; mode empty for a
// well-behaved sender, pacer null for one that keeps real time only.
class Sender
{
public:
	Sender(const std::string &reportPath, std::vector<std::string> arguments, const std::string &mode = {},
	       const Pacer *pacer = nullptr)
		: report_(reportPath)
	{
		std::remove(report_.c_str());
		arguments.push_back("--report");
		arguments.push_back(report_);
		arguments.push_back("--connect-timeout-ms");
		arguments.push_back(std::to_string(std::chrono::milliseconds(kPatience).count()));
		if (pacer) {
			arguments.push_back("--pace");
			arguments.push_back(pacer->path());
		}
		if (!mode.empty())
			setenv("KEL_AUDIO_SENDER_MODE", mode.c_str(), 1);
		process_ = kel::platform::ChildProcess::launch(standin("kel-audio-sender"), arguments);
		unsetenv("KEL_AUDIO_SENDER_MODE");
	}

	bool started() const { return process_.has_value(); }
	std::optional<int> wait(std::chrono::milliseconds timeout) { return process_->waitFor(timeout); }

	// The report lines "key=value" the sender wrote when it ended.
	std::map<std::string, std::string> report() const;

private:
	std::string report_;
	std::optional<kel::platform::ChildProcess> process_;
};

// Frames of the counting pattern found in sound; 0 for silence.
std::vector<uint64_t> frameNumbers(const std::vector<uint8_t> &sound);

// Runs I/O cycles in real time until the frame lastFrame of the counting
// pattern came out (or timeout passed), then some more for the silence
// after it; pacer, if any, learns what every cycle read.
void runCyclesUntilFrame(uint64_t lastFrame, std::chrono::milliseconds timeout, std::vector<uint8_t> &sound,
			 Pacer *pacer = nullptr);

// Checks that the sound frames n..m appear in order without a gap, with
// only silence around them; gives the first and last frame number.
::testing::AssertionResult inOrderWithoutGaps(const std::vector<uint64_t> &numbers, uint64_t first,
					      uint64_t last);

std::string testFile(const std::string &name);

} // namespace audiotest
