// The stand-in audio server against a small driver that takes the format it
// is told and breaks the rule it is told: the server drives the device in
// the driver's own format and finds every broken rule; the kel-audio-server
// program records in that format and fails on a broken rule.

#include <AudioServer/PlugInHost.h>

#include <kel/platform/Paths.h>
#include <kel/platform/ProcessLauncher.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace kel::audioserver;
using namespace std::chrono_literals;

namespace {

constexpr UInt32 kFrames = 100;

PlugInHost &host()
{
	static PlugInHost *shared = [] {
		std::string error;
		PlugInHost *loaded = PlugInHost::load(KEL_TEST_AUDIO_DRIVER_PATH, &error).release();
		if (!loaded) {
			ADD_FAILURE() << "cannot load the test driver: " << error;
			std::abort();
		}
		return loaded;
	}();
	return *shared;
}

void configure(const std::string &settings)
{
	auto set = reinterpret_cast<void (*)(const char *)>(dlsym(host().bundleHandle(), "KelTestDriver_Configure"));
	ASSERT_NE(set, nullptr);
	set(settings.c_str());
}

std::string faultText()
{
	std::string text;
	for (const std::string &fault : host().takeFaults())
		text += fault + "\n";
	return text;
}

TEST(AudioServerHost, DrivesTheDeviceInItsOwnFormat)
{
	struct Case {
		const char *settings;
		Float64 rate;
		UInt32 channels;
		UInt32 bits;
	};
	const Case cases[] = {
		{ "rate=48000,channels=2,bits=16", 48000, 2, 16 },
		{ "rate=32000,channels=1,bits=24", 32000, 1, 24 },
		{ "rate=44100,channels=6,bits=32", 44100, 6, 32 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.settings);
		configure(c.settings);
		ASSERT_EQ(host().startIO(), kAudioHardwareNoError) << faultText();
		const auto format = host().inputFormat();
		ASSERT_TRUE(format);
		EXPECT_EQ(format->mSampleRate, c.rate);
		EXPECT_EQ(format->mChannelsPerFrame, c.channels);
		EXPECT_EQ(format->mBitsPerChannel, c.bits);

		// The ramp runs on from cycle to cycle, one frame of the format at
		// a time.
		const size_t bytes = size_t(kFrames) * c.channels * c.bits / 8;
		std::vector<uint8_t> input;
		for (size_t cycle = 0; cycle < 3; cycle++) {
			ASSERT_EQ(host().runCycle(kFrames, input), kAudioHardwareNoError) << faultText();
			ASSERT_EQ(input.size(), bytes);
			for (size_t i = 0; i < bytes; i++)
				ASSERT_EQ(input[i], uint8_t(cycle * bytes + i)) << "byte " << i;
		}
		EXPECT_EQ(host().stopIO(), kAudioHardwareNoError);
		EXPECT_EQ(host().runCycle(kFrames, input), kAudioHardwareNotRunningError);
		EXPECT_EQ(faultText(), "");
	}
}

// Whatever a driver reads is someone's sound: no value of it, not even one
// the marker once was (every byte 0xA5), nor what the driver found in its
// buffer the cycle before, is taken for a sample left unwritten.
TEST(AudioServerHost, TakesEveryValueTheDriverReadsForSound)
{
	struct Case {
		const char *settings;
		std::optional<uint8_t> everyByte; // of the input, when the driver writes one value
	};
	const Case cases[] = {
		{ "sample=-23131", 0xA5 },
		{ "channels=1,sample=-23131", 0xA5 },
		{ "channels=1,bits=24,sample=-5921371", 0xA5 },
		{ "channels=6,bits=32,sample=-1515870811", 0xA5 },
		{ "replay=1", std::nullopt },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.settings);
		configure(c.settings);
		ASSERT_EQ(host().startIO(), kAudioHardwareNoError) << faultText();
		std::vector<uint8_t> input;
		for (int cycle = 0; cycle < 3; cycle++) {
			ASSERT_EQ(host().runCycle(kFrames, input), kAudioHardwareNoError) << faultText();
			if (!c.everyByte)
				continue;
			for (size_t i = 0; i < input.size(); i++)
				ASSERT_EQ(input[i], *c.everyByte) << "byte " << i;
		}
		EXPECT_EQ(host().stopIO(), kAudioHardwareNoError);
		EXPECT_EQ(faultText(), "");
	}
	configure("");
}

TEST(AudioServerHost, FindsEveryRuleTheDriverBreaks)
{
	struct Case {
		const char *fault;
		bool atStart; // found while I/O starts, else in one of the first cycles
		const char *found;
	};
	const Case cases[] = {
		{ "unwritten", false, "'read' of stream 4 left the frame at byte 396 of 400 unwritten" },
		{ "unwritten-first", false, "'read' of stream 4 left the frame at byte 0 of 400 unwritten" },
		{ "writes-output", false, "'rite' of stream 8 wrote into the mixed output" },
		{ "stamp-back", false, "went back" },
		{ "host-time-back", false, "went back" },
		{ "seed-change", false, "the seed changed" },
		{ "off-period", false, "is not on a period of 4096 frames" },
		{ "formats-differ", true, "stream 4: the virtual format (48000 Hz, 2 channels, 16 bits) is not the "
					  "physical format (48000 Hz, 3 channels, 16 bits)" },
		{ "oversize-answer", true, "'nsrt' of object 3 in 'glob' element 0: answered 12 bytes" },
		{ "writes-on-error", true, "'nsrt' of object 3 in 'glob' element 0: wrote into the buffer, then "
					   "answered '!siz' (buffer of 7 bytes)" },
		{ "accepts-null-buffer", true, "'nsrt' of object 3: answered a null buffer with success" },
		{ "writes-past-buffer", true, "'nsrt' of object 3 in 'glob' element 0: wrote past the buffer" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.fault);
		configure(std::string("fault=") + c.fault);
		const OSStatus started = host().startIO();
		if (c.atStart) {
			EXPECT_EQ(started, kPlugInHostFaultFound);
		} else {
			ASSERT_EQ(started, kAudioHardwareNoError) << faultText();
			std::vector<uint8_t> input;
			OSStatus status = kAudioHardwareNoError;
			for (int cycle = 0; cycle < 3 && status == kAudioHardwareNoError; cycle++)
				status = host().runCycle(kFrames, input);
			EXPECT_EQ(status, kPlugInHostFaultFound);
			EXPECT_EQ(host().stopIO(), kAudioHardwareNoError);
		}
		EXPECT_NE(faultText().find(c.found), std::string::npos) << "expected: " << c.found;
	}
	configure("");
}

struct ProgramRun {
	std::optional<int> exitStatus;
	std::vector<uint8_t> wav;
};

ProgramRun runProgram(const std::string &settings, const std::string &wavName)
{
	const std::string wav = kel::platform::tempPath(wavName);
	std::remove(wav.c_str());
	setenv("KEL_TEST_AUDIO_DRIVER", settings.c_str(), 1);
	auto server = kel::platform::ChildProcess::launch(
		std::string(KEL_STANDIN_DIR) + "/kel-audio-server",
		{ "--plugin", KEL_TEST_AUDIO_DRIVER_PATH, "--stepped", "--cycles", "10", "--frames", "256", "--wav", wav });
	unsetenv("KEL_TEST_AUDIO_DRIVER");
	ProgramRun run;
	if (server)
		run.exitStatus = server->waitFor(30s);
	std::ifstream file(wav, std::ios::binary);
	run.wav.assign(std::istreambuf_iterator<char>(file), {});
	return run;
}

uint32_t le(const std::vector<uint8_t> &bytes, size_t at, size_t size)
{
	uint32_t value = 0;
	for (size_t i = 0; i < size; i++)
		value |= uint32_t(bytes[at + i]) << (8 * i);
	return value;
}

TEST(AudioServerProgram, RecordsInTheFormatOfTheDriver)
{
	const ProgramRun run = runProgram("rate=32000,channels=1,bits=24", "mono24.wav");
	ASSERT_EQ(run.exitStatus, 0);
	const size_t dataBytes = 10 * 256 * 3;
	ASSERT_EQ(run.wav.size(), 44 + dataBytes);
	EXPECT_EQ(std::string(run.wav.begin(), run.wav.begin() + 4), "RIFF");
	EXPECT_EQ(le(run.wav, 4, 4), 36 + dataBytes);
	EXPECT_EQ(std::string(run.wav.begin() + 8, run.wav.begin() + 16), "WAVEfmt ");
	EXPECT_EQ(le(run.wav, 20, 2), 1u);	   // PCM
	EXPECT_EQ(le(run.wav, 22, 2), 1u);	   // channels
	EXPECT_EQ(le(run.wav, 24, 4), 32000u);	   // frames a second
	EXPECT_EQ(le(run.wav, 28, 4), 32000u * 3); // bytes a second
	EXPECT_EQ(le(run.wav, 32, 2), 3u);	   // bytes a frame
	EXPECT_EQ(le(run.wav, 34, 2), 24u);	   // bits a sample
	EXPECT_EQ(std::string(run.wav.begin() + 36, run.wav.begin() + 40), "data");
	EXPECT_EQ(le(run.wav, 40, 4), dataBytes);
	for (size_t i = 0; i < dataBytes; i++)
		ASSERT_EQ(run.wav[44 + i], uint8_t(i)) << "byte " << i;
}

TEST(AudioServerProgram, FailsOnABrokenRule)
{
	EXPECT_EQ(runProgram("fault=unwritten", "unwritten.wav").exitStatus, 1);
	EXPECT_EQ(runProgram("fault=formats-differ", "differ.wav").exitStatus, 1);
}

} // namespace
