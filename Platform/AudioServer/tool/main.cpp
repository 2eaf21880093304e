// kel-audio-server: a stand-in for the audio server. Loads a driver bundle,
// shows its device, runs I/O on it for a while like the audio server does,
// and can write what it read from the input stream to a WAV file.
//
//   kel-audio-server --plugin PATH [--cycles N] [--frames N] [--stepped]
//                    [--rate 44100|48000] [--wav FILE] [--wait-ms N]

#include <AudioServer/PlugInHost.h>
#include <AudioServer/VirtualClock.h>
#include <AudioServer/WavWriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace kel::audioserver;

namespace {

constexpr AudioObjectID kDevice = 3;
constexpr UInt32 kBytesPerFrame = 4;

struct Options {
	std::string plugin;
	std::string wav;
	unsigned long cycles = 100;
	UInt32 frames = 512;
	bool stepped = false;
	Float64 rate = 0;
	unsigned long waitMs = 0;
};

void usage()
{
	std::fprintf(stderr, "usage: kel-audio-server --plugin PATH [--cycles N] [--frames N] [--stepped]\n"
			     "                        [--rate 44100|48000] [--wav FILE] [--wait-ms N]\n");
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
		} else {
			return false;
		}
	}
	return !options.plugin.empty() && options.frames > 0 && options.frames <= 65536;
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
	return host.waitForConfigurationChanges(before + 1, std::chrono::seconds(5));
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

	Float64 rate = 0;
	host->getValue(kDevice, address(kAudioDevicePropertyNominalSampleRate), rate);
	const std::string uid = host->getString(kDevice, address(kAudioDevicePropertyDeviceUID)).value_or("");
	std::printf("device %s at %.0f frames a second\n", uid.c_str(), rate);
	std::fflush(stdout);

	std::unique_ptr<WavWriter> wav;
	if (!options.wav.empty()) {
		wav = std::make_unique<WavWriter>(options.wav, UInt32(rate), 2);
		if (!wav->isOpen()) {
			std::fprintf(stderr, "kel-audio-server: cannot write %s\n", options.wav.c_str());
			return 1;
		}
	}

	if (options.stepped)
		virtualclock::enable(1000000);
	const OSStatus started = host->startIO();
	if (started != kAudioHardwareNoError) {
		std::fprintf(stderr, "kel-audio-server: StartIO answered %d\n", int(started));
		return 1;
	}
	std::printf("io started\n");
	std::fflush(stdout);
	if (options.waitMs > 0)
		std::this_thread::sleep_for(std::chrono::milliseconds(options.waitMs));

	// One cycle every frames / rate seconds, or as fast as possible on the
	// stepped clock.
	const auto period = std::chrono::duration<double>(double(options.frames) / rate);
	const uint64_t ticksPerCycle = uint64_t(1e9 * double(options.frames) / rate);
	auto next = std::chrono::steady_clock::now();
	std::vector<uint8_t> input;
	unsigned long soundingFrames = 0;
	int status = 0;
	for (unsigned long cycle = 0; cycle < options.cycles; cycle++) {
		if (options.stepped) {
			virtualclock::advance(ticksPerCycle);
		} else {
			next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
			std::this_thread::sleep_until(next);
		}
		const OSStatus result = host->runCycle(options.frames, kBytesPerFrame, input);
		if (result != kAudioHardwareNoError) {
			std::fprintf(stderr, "kel-audio-server: the I/O cycle answered %d\n", int(result));
			status = 1;
			break;
		}
		for (size_t frame = 0; frame < options.frames; frame++) {
			uint32_t value;
			std::memcpy(&value, input.data() + frame * kBytesPerFrame, sizeof(value));
			soundingFrames += value != 0;
		}
		if (wav)
			wav->write(input.data(), input.size());
	}

	const OSStatus stopped = host->stopIO();
	if (wav)
		wav->close();
	std::printf("io stopped (%d): %lu cycles of %u frames, %lu frames with sound\n", int(stopped),
		    options.cycles, options.frames, soundingFrames);
	return stopped == kAudioHardwareNoError ? status : 1;
}
