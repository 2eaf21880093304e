// kel-audio-server: a stand-in for the audio server. Loads a driver bundle,
// shows its device, runs I/O on it for a while like the audio server does,
// and can write what it read from the input stream to a WAV file in the
// stream's own format. Any rule the driver broke ends it with status 1.
//
//   kel-audio-server --plugin PATH [--cycles N] [--frames N] [--stepped]
//                    [--rate 44100|48000] [--wav FILE] [--wait-ms N]
//                    [--sound-frames N] [--pace FIFO] [--pace-block-frames N]
//
// --sound-frames ends I/O as soon as N frames with sound were read (at most
// --cycles cycles all the same). --pace gives a stand-in sender paced by FIFO
// (kel-audio-sender --pace) credit for one block of --pace-block-frames
// frames (480 unless told) for each such block read, and 8 blocks ahead.

#include <AudioServer/PlugInHost.h>
#include <AudioServer/StreamFormatCheck.h>
#include <AudioServer/VirtualClock.h>
#include <AudioServer/WavWriter.h>

#include <kel/testbed/SoundPacer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

using namespace kel::audioserver;

namespace {

constexpr AudioObjectID kDevice = 3;

struct Options {
	std::string plugin;
	std::string wav;
	unsigned long cycles = 100;
	UInt32 frames = 512;
	bool stepped = false;
	Float64 rate = 0;
	unsigned long waitMs = 0;
	unsigned long soundFrames = 0;
	std::string pace;
	unsigned long paceBlockFrames = 480;
};

void usage()
{
	std::fprintf(stderr, "usage: kel-audio-server --plugin PATH [--cycles N] [--frames N] [--stepped]\n"
			     "                        [--rate 44100|48000] [--wav FILE] [--wait-ms N]\n"
			     "                        [--sound-frames N] [--pace FIFO] [--pace-block-frames N]\n");
}

bool parse(int argc, char **argv, Options &options)
{
	for (int i = 1; i < argc; i++) {
		const std::string argument = argv[i];
		const bool hasValue = i + 1 < argc;
		if (argument == "--stepped") {
			options.stepped = true;
		} else if (!hasValue) {
			return false;
		} else if (argument == "--plugin") {
			options.plugin = argv[++i];
		} else if (argument == "--wav") {
			options.wav = argv[++i];
		} else if (argument == "--cycles") {
			options.cycles = std::strtoul(argv[++i], nullptr, 10);
		} else if (argument == "--frames") {
			options.frames = UInt32(std::strtoul(argv[++i], nullptr, 10));
		} else if (argument == "--rate") {
			options.rate = std::strtod(argv[++i], nullptr);
		} else if (argument == "--wait-ms") {
			options.waitMs = std::strtoul(argv[++i], nullptr, 10);
		} else if (argument == "--sound-frames") {
			options.soundFrames = std::strtoul(argv[++i], nullptr, 10);
		} else if (argument == "--pace") {
			options.pace = argv[++i];
		} else if (argument == "--pace-block-frames") {
			options.paceBlockFrames = std::strtoul(argv[++i], nullptr, 10);
		} else {
			return false;
		}
	}
	return !options.plugin.empty() && options.frames > 0 && options.frames <= 65536 &&
	       options.paceBlockFrames > 0;
}

// Sets the nominal rate through the configuration request and waits for the
// host's thread to carry it out.
bool changeRate(PlugInHost &host, Float64 rate)
{
	Float64 current = 0;
	host.getValue(kDevice, address(kAudioDevicePropertyNominalSampleRate), current);
	if (current == rate)
		return true;
	const size_t before = host.configurationChanges().size();
	if (host.setValue(kDevice, address(kAudioDevicePropertyNominalSampleRate), rate) != kAudioHardwareNoError)
		return false;
	// Generous: the change is carried out by other threads, which a loaded
	// machine may hold up.
	return host.waitForConfigurationChanges(before + 1, std::chrono::seconds(30));
}

// Prints the rules the driver broke; true when there were any.
bool reportFaults(PlugInHost &host)
{
	const std::vector<std::string> faults = host.takeFaults();
	for (const std::string &fault : faults)
		std::fprintf(stderr, "kel-audio-server: fault: %s\n", fault.c_str());
	return !faults.empty();
}

// Whether any sample of the frame is not zero.
bool sounds(const uint8_t *frame, size_t bytes)
{
	for (size_t i = 0; i < bytes; i++)
		if (frame[i] != 0)
			return true;
	return false;
}

} // namespace

int main(int argc, char **argv)
{
	Options options;
	if (!parse(argc, argv, options)) {
		usage();
		return 2;
	}

	std::string error;
	std::unique_ptr<PlugInHost> host = PlugInHost::load(options.plugin, &error);
	if (!host) {
		std::fprintf(stderr, "kel-audio-server: %s\n", error.c_str());
		return 1;
	}
	if (options.rate != 0 && !changeRate(*host, options.rate)) {
		std::fprintf(stderr, "kel-audio-server: the rate %.0f was refused\n", options.rate);
		return 1;
	}

	const std::string uid = host->getString(kDevice, address(kAudioDevicePropertyDeviceUID)).value_or("");

	if (options.stepped)
		virtualclock::enable(1000000);
	const OSStatus started = host->startIO();
	if (started != kAudioHardwareNoError) {
		std::fprintf(stderr, "kel-audio-server: StartIO answered %d\n", int(started));
		reportFaults(*host);
		return 1;
	}
	const std::optional<AudioStreamBasicDescription> format = host->inputFormat();
	if (!format) {
		std::fprintf(stderr, "kel-audio-server: the device has no input stream\n");
		host->stopIO();
		return 1;
	}
	const Float64 rate = format->mSampleRate;
	const size_t bytesPerFrame = format->mBytesPerFrame;
	std::printf("device %s at %.0f frames a second\n", uid.c_str(), rate);
	std::printf("input format %s\n", describeFormat(*format).c_str());
	std::printf("io started\n");
	std::fflush(stdout);

	std::unique_ptr<WavWriter> wav;
	if (!options.wav.empty()) {
		wav = std::make_unique<WavWriter>(options.wav, UInt32(rate), uint16_t(format->mChannelsPerFrame),
						  uint16_t(format->mBitsPerChannel));
		if (!wav->isOpen()) {
			std::fprintf(stderr, "kel-audio-server: cannot write %s\n", options.wav.c_str());
			host->stopIO();
			return 1;
		}
	}
	std::unique_ptr<kel::testbed::SoundPacer> pace;
	if (!options.pace.empty()) {
		pace = std::make_unique<kel::testbed::SoundPacer>(options.pace, options.paceBlockFrames);
		if (!pace->isOpen()) {
			std::fprintf(stderr, "kel-audio-server: cannot open %s\n", options.pace.c_str());
			host->stopIO();
			return 1;
		}
	}
	if (options.waitMs > 0)
		std::this_thread::sleep_for(std::chrono::milliseconds(options.waitMs));

	// One cycle every frames / rate seconds, or as fast as possible on the
	// stepped clock.
	const auto period = std::chrono::duration<double>(double(options.frames) / rate);
	const uint64_t ticksPerCycle = uint64_t(1e9 * double(options.frames) / rate);
	auto next = std::chrono::steady_clock::now();
	std::vector<uint8_t> input;
	unsigned long soundingFrames = 0;
	unsigned long cycles = 0;
	int status = 0;
	for (; cycles < options.cycles; cycles++) {
		if (options.soundFrames > 0 && soundingFrames >= options.soundFrames)
			break;
		if (options.stepped) {
			virtualclock::advance(ticksPerCycle);
		} else {
			next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
			std::this_thread::sleep_until(next);
		}
		const OSStatus result = host->runCycle(options.frames, input);
		if (result != kAudioHardwareNoError) {
			std::fprintf(stderr, "kel-audio-server: the I/O cycle answered %d\n", int(result));
			status = 1;
			break;
		}
		for (size_t at = 0; at + bytesPerFrame <= input.size(); at += bytesPerFrame)
			soundingFrames += sounds(input.data() + at, bytesPerFrame);
		if (wav)
			wav->write(input.data(), input.size());
		if (pace)
			pace->framesRead(soundingFrames);
	}

	const OSStatus stopped = host->stopIO();
	if (wav)
		wav->close();
	std::printf("io stopped (%d): %lu cycles of %u frames, %lu frames with sound\n", int(stopped), cycles,
		    options.frames, soundingFrames);
	if (reportFaults(*host))
		status = 1;
	return stopped == kAudioHardwareNoError ? status : 1;
}
