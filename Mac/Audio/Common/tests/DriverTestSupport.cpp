/*
 * Gives the tests one plug-in host for the whole program, plus helpers that drive and check
 * real-time sound. host() loads the bundle on first use and records it in a pointer. A gtest
 * listener reads that pointer after each test and turns the faults the host collected into
 * failures of that test. Sender::report parses the report file a sender process wrote.
 * runCyclesUntilFrame runs timed I/O cycles, feeds each cycle's input to an optional Pacer, and
 * collects the sound for frameNumbers and inOrderWithoutGaps to check.
 */
#include "DriverTestSupport.h"

#include <kel/platform/Paths.h>
#include <kel/testbed/AudioPattern.h>

#include <fstream>
#include <thread>

namespace audiotest {

namespace {

// Null until host() has loaded the bundle; until then the listener has no faults to collect.
PlugInHost *gHost = nullptr;

// The host's faults belong to the test that was running.
class HostFaultCheck : public ::testing::EmptyTestEventListener
{
	// Runs after every test. takeFaults empties the host's list, so each fault is reported once,
	// against the test that was running.
	void OnTestEnd(const ::testing::TestInfo &) override
	{
		if (!gHost)
			return;
		for (const std::string &fault : gHost->takeFaults())
			ADD_FAILURE() << "the audio server found a fault: " << fault;
	}
};

// The initializer runs during static initialization, before the tests start, and installs the
// listener once. gtest owns the appended listener.
const bool gHostFaultCheckInstalled = [] {
	::testing::UnitTest::GetInstance()->listeners().Append(new HostFaultCheck);
	return true;
}();

} // namespace

PlugInHost &host()
{
	// A function-local static, so the bundle is loaded once, on the first call. release() keeps
	// the host alive for the whole program. A failed load aborts, because every test depends on
	// the host.
	static PlugInHost *shared = [] {
		std::string error;
		PlugInHost *loaded = PlugInHost::load(KEL_AUDIO_PLUGIN_PATH, &error).release();
		if (!loaded) {
			ADD_FAILURE() << "cannot load " << KEL_AUDIO_PLUGIN_PATH << ": " << error;
			std::abort();
		}
		gHost = loaded;
		return loaded;
	}();
	return *shared;
}

std::map<std::string, std::string> Sender::report() const
{
	std::map<std::string, std::string> values;
	std::ifstream file(report_);
	std::string line;
	// Lines without '=' are skipped, and a repeated key keeps its last value. A missing file
	// yields an empty map. For example, "frames=512" gives key "frames" and value "512".
	while (std::getline(file, line)) {
		const auto equals = line.find('=');
		if (equals != std::string::npos)
			values[line.substr(0, equals)] = line.substr(equals + 1);
	}
	return values;
}

Pacer::Pacer(std::string path, size_t blockFrames) : pacer_(std::move(path), blockFrames)
{
	if (!pacer_.isOpen())
		ADD_FAILURE() << "cannot open the FIFO " << pacer_.path();
}

void Pacer::heard(const std::vector<uint8_t> &input)
{
	// Frames that cannot be read or that hold 0 are silence and add nothing. The pacer gets the
	// running total over all cycles, not this cycle's count.
	for (const auto &number : kel::testbed::audiopattern::frames(input.data(), input.size()))
		if (number.value_or(0) != 0)
			framesHeard_++;
	pacer_.framesRead(framesHeard_);
}

std::vector<uint64_t> frameNumbers(const std::vector<uint8_t> &sound)
{
	std::vector<uint64_t> numbers;
	for (const auto &number : kel::testbed::audiopattern::frames(sound.data(), sound.size()))
		numbers.push_back(number.value_or(UINT64_MAX));
	return numbers;
}

void runCyclesUntilFrame(uint64_t lastFrame, std::chrono::milliseconds timeout, std::vector<uint8_t> &sound,
			 Pacer *pacer)
{
	constexpr UInt32 kFrames = 512;
	// 512 frames at 48000 frames a second gives a period of about 10.67 ms per cycle.
	const auto period = std::chrono::duration<double>(double(kFrames) / 48000.0);
	const auto deadline = std::chrono::steady_clock::now() + timeout;
	auto next = std::chrono::steady_clock::now();
	std::vector<uint8_t> input;
	std::optional<std::chrono::steady_clock::time_point> end;
	while (!end || next < *end) {
		// Each wake-up time is the previous one plus one period, not now plus a period, so late
		// wake-ups do not push the schedule back.
		next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
		std::this_thread::sleep_until(next);
		ASSERT_EQ(host().runCycle(kFrames, input), kAudioHardwareNoError);
		sound.insert(sound.end(), input.begin(), input.end());
		if (pacer)
			pacer->heard(input);
		if (!end) {
			for (const auto &number : kel::testbed::audiopattern::frames(input.data(), input.size()))
				if (number == lastFrame)
					end = next + std::chrono::milliseconds(150);
			if (next > deadline)
				end = next;
		}
	}
}

::testing::AssertionResult inOrderWithoutGaps(const std::vector<uint64_t> &numbers, uint64_t first, uint64_t last)
{
	uint64_t expected = first;
	for (size_t i = 0; i < numbers.size(); i++) {
		const uint64_t number = numbers[i];
		// For first 1 and last 3, the numbers 0,1,2,3,0 pass. The numbers 1,3 fail at index 1,
		// which holds 3 where 2 was expected.
		if (number == 0)
			continue; // silence where nothing had arrived
		if (number != expected)
			return ::testing::AssertionFailure()
			       << "frame " << i << " holds " << number << ", expected " << expected;
		expected++;
	}
	// expected ends one past the last number matched. For last 8, a sound that stops after 5 is
	// reported as having ended after frame 5.
	if (expected != last + 1)
		return ::testing::AssertionFailure() << "sound ended after frame " << expected - 1 << ", expected "
						     << last;
	return ::testing::AssertionSuccess();
}

std::string testFile(const std::string &name)
{
	return kel::platform::tempPath(name);
}

} // namespace audiotest
