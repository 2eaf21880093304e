// Audio from the stand-in sender (a real process) through the plug-in's TCP
// receiver and ring buffer to the 'read' operation of the I/O cycle, with
// well-behaved and misbehaving senders; and the kel-audio-server program.

#include "DriverTestSupport.h"

#include <cstring>
#include <fstream>
#include <iterator>

using namespace audiotest;
using namespace std::chrono_literals;

namespace {

constexpr uint64_t kBlockFrames = 480;

// lingerMs: how long the sender waits for STOP after its last block.
std::vector<std::string> senderArguments(uint64_t blocks, uint64_t firstFrame = 1,
					 int lingerMs = int(std::chrono::milliseconds(kPatience).count()))
{
	return { "--blocks", std::to_string(blocks), "--first-frame", std::to_string(firstFrame),
		 "--block-frames", std::to_string(kBlockFrames), "--linger-ms", std::to_string(lingerMs) };
}

// Only the frames of the counting pattern between first and last.
std::vector<uint64_t> framesBetween(const std::vector<uint64_t> &numbers, uint64_t first, uint64_t last)
{
	std::vector<uint64_t> kept;
	for (uint64_t number : numbers)
		if (number >= first && number <= last)
			kept.push_back(number);
	return kept;
}

// A well-behaved sender right after: its frames come out whole and in order.
void expectNewSenderIsServed(const std::string &name, uint64_t firstFrame)
{
	Pacer pacer(testFile(name + ".pace"), kBlockFrames);
	Sender sender(testFile(name), senderArguments(20, firstFrame, 100), {}, &pacer);
	ASSERT_TRUE(sender.started());
	std::vector<uint8_t> sound;
	const uint64_t last = firstFrame + 20 * kBlockFrames - 1;
	runCyclesUntilFrame(last, kPatience, sound, &pacer);
	EXPECT_TRUE(inOrderWithoutGaps(framesBetween(frameNumbers(sound), firstFrame, last), firstFrame, last));
	EXPECT_TRUE(sender.wait(kPatience));
	EXPECT_EQ(sender.report()["acks"], "20");
}

TEST(AudioPath, SentAudioComesOutInOrderWithoutGaps)
{
	ASSERT_EQ(host().startIO(), kAudioHardwareNoError);
	Pacer pacer(testFile("sender.pace"), kBlockFrames);
	Sender sender(testFile("sender.report"), senderArguments(50), {}, &pacer);
	ASSERT_TRUE(sender.started());

	std::vector<uint8_t> sound;
	runCyclesUntilFrame(50 * kBlockFrames, kPatience, sound, &pacer);
	const std::vector<uint64_t> numbers = frameNumbers(sound);
	// Every frame from the first, with nothing but silence around and
	// between them (the sender may connect before the first cycle).
	ASSERT_FALSE(numbers.empty());
	EXPECT_EQ(numbers.back(), 0u);
	EXPECT_TRUE(inOrderWithoutGaps(numbers, 1, 50 * kBlockFrames));

	// Stopping I/O tells the sender and ends its connection.
	ASSERT_EQ(host().stopIO(), kAudioHardwareNoError);
	ASSERT_EQ(sender.wait(kPatience), 0);
	auto report = sender.report();
	EXPECT_EQ(report["blocks_sent"], "50");
	EXPECT_EQ(report["acks"], "50");
	EXPECT_EQ(report["stop_received"], "1");
	EXPECT_EQ(report["ended"], "1");
}

TEST(AudioPath, IORestartedAtOnceStillReceivesAudio)
{
	ASSERT_EQ(host().startIO(), kAudioHardwareNoError);
	ASSERT_EQ(host().stopIO(), kAudioHardwareNoError);
	ASSERT_EQ(host().startIO(), kAudioHardwareNoError);
	expectNewSenderIsServed("restart.report", 1);
	ASSERT_EQ(host().stopIO(), kAudioHardwareNoError);
}

// Misbehaving senders never crash or freeze the host, and the next sender
// is served right after.
TEST(AudioPath, MisbehavingSendersDoNotHurtTheHost)
{
	struct Case {
		const char *mode;
		uint64_t framesInOrder; // frames 1..n that must come out in order
	};
	const Case cases[] = {
		{ "short-body", 20 * kBlockFrames },
		{ "invalid-marker", 10 * kBlockFrames },
		{ "cut-body", 10 * kBlockFrames },
		{ "no-ack-read", 0 },
	};
	uint64_t nextFirst = 1000001;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		ASSERT_EQ(host().startIO(), kAudioHardwareNoError);
		Pacer pacer(testFile(std::string(c.mode) + ".pace"), kBlockFrames);
		Sender bad(testFile(std::string(c.mode) + ".report"),
			   senderArguments(c.framesInOrder ? 20 : 20000, 1, 100), c.mode, &pacer);
		ASSERT_TRUE(bad.started());
		std::vector<uint8_t> sound;
		// The flood is one-frame blocks of frame 1: once that is heard,
		// the sender is connected and flooding.
		runCyclesUntilFrame(c.framesInOrder > 0 ? c.framesInOrder : 1, kPatience, sound, &pacer);
		if (c.framesInOrder > 0) {
			EXPECT_TRUE(inOrderWithoutGaps(framesBetween(frameNumbers(sound), 1, 20 * kBlockFrames), 1,
						       c.framesInOrder));
			EXPECT_EQ(bad.wait(kPatience), 0);
			expectNewSenderIsServed(std::string(c.mode) + ".next.report", nextFirst);
			nextFirst += 100000;
			ASSERT_EQ(host().stopIO(), kAudioHardwareNoError);
		} else {
			// Stopping while a sender floods without reading does not hang.
			ASSERT_EQ(host().stopIO(), kAudioHardwareNoError);
			EXPECT_EQ(bad.wait(kPatience), 0);
		}
	}
	// And I/O goes on as before.
	ASSERT_EQ(host().startIO(), kAudioHardwareNoError);
	expectNewSenderIsServed("after-flood.report", nextFirst);
	ASSERT_EQ(host().stopIO(), kAudioHardwareNoError);
}

// A sender may end its session at once after its last blocks, without
// reading a single ACK, even with a reset or in the middle of a body: every
// block that reached the plug-in whole still comes out, in order.
TEST(AudioPath, BlocksOfASenderThatEndsAtOnceAllComeOut)
{
	constexpr uint64_t kBlocks = 24; // fewer than the 31 chunks the ring holds
	const char *modes[] = { "burst-close", "burst-reset", "burst-cut" };
	ASSERT_EQ(host().startIO(), kAudioHardwareNoError);
	uint64_t first = 1;
	for (const char *mode : modes) {
		// Again and again: how much the receiver has read when the end
		// comes differs from round to round.
		for (int round = 0; round < 5; round++) {
			SCOPED_TRACE(std::string(mode) + ", round " + std::to_string(round));
			Sender sender(testFile(std::string(mode) + ".report"), senderArguments(kBlocks, first, 0), mode);
			ASSERT_TRUE(sender.started());
			const uint64_t last = first + kBlocks * kBlockFrames - 1;
			std::vector<uint8_t> sound;
			runCyclesUntilFrame(last, kPatience, sound);
			ASSERT_TRUE(inOrderWithoutGaps(framesBetween(frameNumbers(sound), first, last), first, last));
			ASSERT_EQ(sender.wait(kPatience), 0);
			first = last + 1;
		}
	}
	ASSERT_EQ(host().stopIO(), kAudioHardwareNoError);
}

TEST(AudioPath, SecondSenderIsServedAfterTheFirst)
{
	ASSERT_EQ(host().startIO(), kAudioHardwareNoError);
	Pacer pacer(testFile("second.pace"), kBlockFrames);
	Sender sender(testFile("second.report"), senderArguments(20), "second-sender", &pacer);
	ASSERT_TRUE(sender.started());
	const uint64_t firstEnd = 20 * kBlockFrames;
	std::vector<uint8_t> sound;
	runCyclesUntilFrame(2 * firstEnd, kPatience, sound, &pacer);
	ASSERT_EQ(host().stopIO(), kAudioHardwareNoError);
	EXPECT_TRUE(sender.wait(kPatience));

	const std::vector<uint64_t> numbers = frameNumbers(sound);
	EXPECT_TRUE(inOrderWithoutGaps(framesBetween(numbers, 1, firstEnd), 1, firstEnd));
	// The second connection's frames follow, never before the first's end.
	const std::vector<uint64_t> heard = framesBetween(numbers, 1, 2 * firstEnd);
	ASSERT_GT(heard.size(), firstEnd);
	EXPECT_EQ(heard[firstEnd - 1], firstEnd);
	for (size_t i = firstEnd; i < heard.size(); i++)
		EXPECT_GT(heard[i], heard[i - 1]);
}

uint32_t le32(const std::vector<uint8_t> &bytes, size_t at)
{
	uint32_t value;
	std::memcpy(&value, bytes.data() + at, 4);
	return value;
}

constexpr uint64_t kProgramFrames = 50 * kBlockFrames;

// Runs the stand-in audio server program on the plug-in at rate with a
// sender of 50 blocks (and senderOptions), paced by what the program reads,
// until the program has read all of its sound; the program must end well
// and the WAV file it wrote ends up in wav.
void runProgramWithSender(const std::string &name, const char *rate, const std::vector<std::string> &senderOptions,
			  std::vector<uint8_t> &wav)
{
	const std::string wavPath = testFile(name + ".wav");
	std::remove(wavPath.c_str());
	// Made before either program starts, so the sender never finds the
	// FIFO without a writer.
	kel::testbed::CreditFifo pace(testFile(name + ".pace"));
	ASSERT_TRUE(pace.isOpen());
	// At most 3000 cycles, 32 seconds at 48000, should the sound never come.
	auto server = kel::platform::ChildProcess::launch(
		standin("kel-audio-server"),
		{ "--plugin", KEL_AUDIO_PLUGIN_PATH, "--rate", rate, "--cycles", "3000", "--frames", "512",
		  "--sound-frames", std::to_string(kProgramFrames), "--pace", pace.path(), "--pace-block-frames",
		  std::to_string(kBlockFrames), "--wav", wavPath });
	ASSERT_TRUE(server);
	std::vector<std::string> arguments = senderArguments(50);
	arguments.insert(arguments.end(), { "--rate", rate, "--pace", pace.path() });
	arguments.insert(arguments.end(), senderOptions.begin(), senderOptions.end());
	Sender sender(testFile(name + ".report"), arguments);
	ASSERT_TRUE(sender.started());
	ASSERT_EQ(server->waitFor(2 * kPatience), 0);
	EXPECT_EQ(sender.wait(kPatience), 0);
	EXPECT_EQ(sender.report()["stop_received"], "1");

	std::ifstream file(wavPath, std::ios::binary);
	wav.assign(std::istreambuf_iterator<char>(file), {});
	ASSERT_GE(wav.size(), 44u + kProgramFrames * 4);
}

// The samples of a WAV file the program wrote.
std::vector<uint8_t> wavSamples(const std::vector<uint8_t> &wav)
{
	return std::vector<uint8_t>(wav.begin() + 44, wav.end());
}

// The stand-in audio server program: loads the bundle, runs I/O in real
// time and writes what it read to a WAV file in the format the plug-in
// gives its input stream, at either rate. It paces the sender by what it
// reads and ends once it has read all of its sound.
TEST(AudioServerProgram, WritesTheReceivedAudioToAWavFile)
{
	for (const char *rate : { "48000", "44100" }) {
		SCOPED_TRACE(rate);
		std::vector<uint8_t> bytes;
		ASSERT_NO_FATAL_FAILURE(runProgramWithSender(std::string("server") + rate, rate, {}, bytes));
		const uint32_t dataBytes = le32(bytes, 40);
		EXPECT_EQ(bytes.size(), 44u + dataBytes);
		EXPECT_EQ(dataBytes % (512 * 4), 0u); // whole cycles
		EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
		EXPECT_EQ(le32(bytes, 4), 36u + dataBytes);
		EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
		EXPECT_EQ(le32(bytes, 24), uint32_t(std::stoul(rate)));
		EXPECT_EQ(le32(bytes, 28), uint32_t(std::stoul(rate)) * 4);
		EXPECT_EQ(bytes[22], 2);  // channels
		EXPECT_EQ(bytes[32], 4);  // bytes a frame
		EXPECT_EQ(bytes[34], 16); // bits
		EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
		EXPECT_TRUE(inOrderWithoutGaps(frameNumbers(wavSamples(bytes)), 1, kProgramFrames));
	}
}

// Whatever value a sender's samples hold, the program takes them for sound:
// -23131 is every byte 0xA5, which loud sound holds now and then.
TEST(AudioServerProgram, RecordsEverySampleValueTheSenderSends)
{
	constexpr int16_t kValue = -23131;
	std::vector<uint8_t> bytes;
	ASSERT_NO_FATAL_FAILURE(
		runProgramWithSender("same-value", "48000", { "--sample-value", std::to_string(kValue) }, bytes));
	// The sender's frames and silence around them, nothing else.
	const std::vector<uint8_t> samples = wavSamples(bytes);
	uint64_t sent = 0;
	for (size_t at = 0; at + 4 <= samples.size(); at += 4) {
		int16_t frame[2];
		std::memcpy(frame, samples.data() + at, 4);
		if (frame[0] == 0 && frame[1] == 0)
			continue;
		ASSERT_EQ(frame[0], kValue) << "frame " << at / 4;
		ASSERT_EQ(frame[1], kValue) << "frame " << at / 4;
		sent++;
	}
	EXPECT_EQ(sent, kProgramFrames);
}

} // namespace
