// Starting and stopping I/O, the zero time stamps on the host's stepped
// clock, the operations of one cycle, and I/O stopped, started and changed
// from other threads while cycles run.

#include "DriverTestSupport.h"

#include <AudioServer/VirtualClock.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace audiotest;
namespace stepped = kel::audioserver::virtualclock;

namespace {

struct ZeroTimeStamp {
	Float64 sampleTime = -1;
	UInt64 hostTime = 0;
	UInt64 seed = 0;
};

ZeroTimeStamp zeroTimeStamp()
{
	ZeroTimeStamp stamp;
	EXPECT_EQ(host().table().GetZeroTimeStamp(host().driver(), kDevice, 1, &stamp.sampleTime, &stamp.hostTime,
						  &stamp.seed),
		  kAudioHardwareNoError);
	return stamp;
}

UInt32 isRunning()
{
	UInt32 running = 9;
	host().getValue(kDevice, address(kAudioDevicePropertyDeviceIsRunning), running);
	return running;
}

TEST(AudioIOCycle, StartAndStopAreRefusedInTheWrongState)
{
	EXPECT_EQ(host().startIO(kInputStream), kAudioHardwareBadObjectError);
	EXPECT_EQ(host().stopIO(), kAudioHardwareIllegalOperationError);
	EXPECT_EQ(isRunning(), 0u);
	ASSERT_EQ(host().startIO(), kAudioHardwareNoError);
	EXPECT_EQ(isRunning(), 1u);
	EXPECT_EQ(host().startIO(kDevice, 2), kAudioHardwareIllegalOperationError);
	EXPECT_EQ(host().startIO(), kAudioHardwareIllegalOperationError);
	EXPECT_EQ(host().stopIO(kInputStream), kAudioHardwareBadObjectError);
	EXPECT_EQ(host().stopIO(), kAudioHardwareNoError);
	EXPECT_EQ(host().stopIO(), kAudioHardwareIllegalOperationError);
	EXPECT_EQ(isRunning(), 0u);
}

TEST(AudioIOCycle, ZeroTimeStampsAdvanceOnePeriodAtATime)
{
	const UInt64 anchor = 5000000000ull;
	stepped::enable(anchor);
	ASSERT_EQ(host().startIO(), kAudioHardwareNoError);

	// 16384 frames at 48000 frames a second on a 1/1 time base.
	const Float64 ticksPerPeriod = 1e9 / 48000.0 * 16384;
	ZeroTimeStamp stamp = zeroTimeStamp();
	EXPECT_EQ(stamp.sampleTime, 0.0);
	EXPECT_EQ(stamp.hostTime, anchor);
	EXPECT_EQ(stamp.seed, 1u);

	stepped::set(anchor + UInt64(ticksPerPeriod) - 1);
	EXPECT_EQ(zeroTimeStamp().sampleTime, 0.0);
	stepped::set(anchor + UInt64(ticksPerPeriod));
	stamp = zeroTimeStamp();
	EXPECT_EQ(stamp.sampleTime, 16384.0);
	EXPECT_EQ(stamp.hostTime, anchor + UInt64(ticksPerPeriod));

	// Long after: one period per call.
	stepped::set(anchor + UInt64(10 * ticksPerPeriod));
	EXPECT_EQ(zeroTimeStamp().sampleTime, 2 * 16384.0);
	stamp = zeroTimeStamp();
	EXPECT_EQ(stamp.sampleTime, 3 * 16384.0);
	EXPECT_EQ(stamp.hostTime, anchor + UInt64(3 * ticksPerPeriod));
	EXPECT_EQ(stamp.seed, 1u);

	ASSERT_EQ(host().stopIO(), kAudioHardwareNoError);

	// A new start anchors anew.
	stepped::set(anchor * 3);
	ASSERT_EQ(host().startIO(), kAudioHardwareNoError);
	stamp = zeroTimeStamp();
	EXPECT_EQ(stamp.sampleTime, 0.0);
	EXPECT_EQ(stamp.hostTime, anchor * 3);
	ASSERT_EQ(host().stopIO(), kAudioHardwareNoError);
	stepped::disable();

	Float64 sampleTime;
	UInt64 hostTime;
	UInt64 seed;
	EXPECT_EQ(host().table().GetZeroTimeStamp(host().driver(), kInputStream, 1, &sampleTime, &hostTime, &seed),
		  kAudioHardwareBadObjectError);
}

TEST(AudioIOCycle, WillDoReadAndWriteInPlace)
{
	struct Operation {
		const char id[5];
		bool willDo;
	};
	const Operation operations[] = { { "read", true }, { "rite", true }, { "cycl", false },
					 { "mixo", false }, { "thrd", false } };
	for (const Operation &operation : operations) {
		SCOPED_TRACE(operation.id);
		Boolean willDo = 9;
		Boolean inPlace = 9;
		ASSERT_EQ(host().table().WillDoIOOperation(host().driver(), kDevice, 1, AudioFourCC(operation.id),
							   &willDo, &inPlace),
			  kAudioHardwareNoError);
		EXPECT_EQ(bool(willDo), operation.willDo);
		EXPECT_TRUE(inPlace);
	}
	EXPECT_EQ(host().table().WillDoIOOperation(host().driver(), kDevice, 1, AudioFourCC("read"), nullptr, nullptr),
		  kAudioHardwareNoError);
}

TEST(AudioIOCycle, ReadGivesSilenceAndWriteIsDropped)
{
	ASSERT_EQ(host().startIO(), kAudioHardwareNoError);
	const AudioServerPlugInDriverInterface &table = host().table();
	struct Call {
		const char *name;
		AudioObjectID device;
		AudioObjectID stream;
		const char operation[5];
		OSStatus status;
		uint8_t after; // every byte of the main buffer afterwards
	};
	const Call calls[] = {
		{ "read with no sender", kDevice, kInputStream, "read", kAudioHardwareNoError, 0x00 },
		{ "mixed output dropped", kDevice, kOutputStream, "rite", kAudioHardwareNoError, 0xAB },
		{ "other operation", kDevice, kInputStream, "cycl", kAudioHardwareNoError, 0xAB },
		{ "unknown stream", kDevice, 5, "read", kAudioHardwareBadObjectError, 0xAB },
		{ "unknown device", kBox, kInputStream, "read", kAudioHardwareBadObjectError, 0xAB },
	};
	for (const Call &call : calls) {
		SCOPED_TRACE(call.name);
		std::vector<uint8_t> main(2048, 0xAB);
		std::vector<uint8_t> secondary(2048, 0xCD);
		AudioServerPlugInIOCycleInfo cycle{};
		EXPECT_EQ(table.BeginIOOperation(host().driver(), call.device, 1, AudioFourCC(call.operation), 512, &cycle),
			  call.device == kDevice ? kAudioHardwareNoError : kAudioHardwareBadObjectError);
		EXPECT_EQ(table.DoIOOperation(host().driver(), call.device, call.stream, 1, AudioFourCC(call.operation),
					      512, &cycle, main.data(), secondary.data()),
			  call.status);
		EXPECT_EQ(table.EndIOOperation(host().driver(), call.device, 1, AudioFourCC(call.operation), 512, &cycle),
			  call.device == kDevice ? kAudioHardwareNoError : kAudioHardwareBadObjectError);
		EXPECT_EQ(main, std::vector<uint8_t>(2048, call.after));
		EXPECT_EQ(secondary, std::vector<uint8_t>(2048, 0xCD));
	}
	ASSERT_EQ(host().stopIO(), kAudioHardwareNoError);
}

// The I/O thread keeps reading while I/O is stopped and started again from
// another thread: it never touches a provider that is going away. Only a
// stop during which reads went on counts.
TEST(AudioIOCycle, ReadingWhileStoppingIsSafe)
{
	std::atomic<bool> done{ false };
	std::atomic<uint64_t> reads{ 0 };
	std::thread reader([&] {
		std::vector<uint8_t> buffer(2048);
		AudioServerPlugInIOCycleInfo cycle{};
		while (!done) {
			host().table().DoIOOperation(host().driver(), kDevice, kInputStream, 1,
						     kAudioServerPlugInIOOperationReadInput, 512, &cycle, buffer.data(),
						     nullptr);
			reads++;
		}
	});
	int overlapped = 0;
	// No ASSERT while the reader runs: it must be joined.
	for (int round = 0; round < 50 && overlapped < 5; round++) {
		if (host().startIO() != kAudioHardwareNoError) {
			ADD_FAILURE() << "StartIO failed";
			break;
		}
		const uint64_t started = reads;
		const bool reading = eventually([&] { return reads > started; });
		const uint64_t before = reads;
		EXPECT_EQ(host().stopIO(), kAudioHardwareNoError);
		overlapped += reads > before;
		if (!reading) {
			ADD_FAILURE() << "the I/O thread did not read";
			break;
		}
	}
	done = true;
	reader.join();
	EXPECT_EQ(overlapped, 5);
}

// Runs I/O cycles on a thread of its own without pause, as the audio
// server's I/O thread, until it is told to end: every cycle keeps the
// rules or finds I/O stopped.
class IOThread
{
public:
	IOThread()
		: thread_([this] {
			  std::vector<uint8_t> input;
			  while (!done_) {
				  const OSStatus status = host().runCycle(512, input);
				  if (status == kAudioHardwareNoError) {
					  completed_++;
				  } else if (status == kAudioHardwareNotRunningError) {
					  std::this_thread::sleep_for(std::chrono::microseconds(200));
				  } else {
					  ADD_FAILURE() << "a cycle answered " << status;
					  return;
				  }
			  }
		  })
	{
	}
	~IOThread()
	{
		done_ = true;
		thread_.join();
	}
	int completed() const { return completed_; }

private:
	std::atomic<bool> done_{ false };
	std::atomic<int> completed_{ 0 };
	std::thread thread_;
};

// Every stop comes while the I/O thread cycles without pause: a cycle of
// this run has completed before it.
TEST(AudioIOCycle, IOStopsAndStartsWhileACycleRuns)
{
	{
		IOThread io;
		for (int i = 0; i < 8; i++) {
			ASSERT_EQ(host().startIO(), kAudioHardwareNoError);
			const int started = io.completed();
			ASSERT_TRUE(eventually([&] { return io.completed() > started; }));
			ASSERT_EQ(host().stopIO(), kAudioHardwareNoError);
		}
	}
	EXPECT_EQ(isRunning(), 0u);
}

// A rate change while I/O runs: the host stops I/O, has the change made
// and starts I/O again, while its I/O thread goes on cycling. Cycles
// complete before every change and after the last.
TEST(AudioIOCycle, RateChangesWhileIORuns)
{
	ASSERT_EQ(host().startIO(), kAudioHardwareNoError);
	{
		IOThread io;
		const auto cyclesGoOn = [&io] {
			const int before = io.completed();
			return eventually([&] { return io.completed() > before; });
		};
		for (const Float64 rate : { 44100.0, 48000.0, 44100.0, 48000.0 }) {
			SCOPED_TRACE(rate);
			ASSERT_TRUE(cyclesGoOn());
			const size_t performed = host().configurationChanges().size();
			ASSERT_EQ(host().setValue(kDevice, address(kAudioDevicePropertyNominalSampleRate), rate),
				  kAudioHardwareNoError);
			ASSERT_TRUE(host().waitForConfigurationChanges(performed + 1, kPatience));
			EXPECT_EQ(host().configurationChanges().back().result, kAudioHardwareNoError);
			const auto format = host().inputFormat();
			ASSERT_TRUE(format);
			EXPECT_EQ(format->mSampleRate, rate);
		}
		EXPECT_TRUE(cyclesGoOn());
	}
	EXPECT_EQ(isRunning(), 1u);
	ASSERT_EQ(host().stopIO(), kAudioHardwareNoError);
}

// A cycle that overlapped StopIO may still be reading the zero time stamp
// when the host has the rate changed; the two threads share nothing but the
// driver's own locks.
TEST(AudioIOCycle, ZeroTimeStampWhileTheRateChanges)
{
	const AudioServerPlugInDriverInterface &table = host().table();
	ASSERT_EQ(host().startIO(), kAudioHardwareNoError);
	std::atomic<bool> done{ false };
	std::thread cycle([&] {
		while (!done) {
			Float64 sampleTime;
			UInt64 hostTime;
			UInt64 seed;
			table.GetZeroTimeStamp(host().driver(), kDevice, 1, &sampleTime, &hostTime, &seed);
		}
	});
	EXPECT_EQ(host().stopIO(), kAudioHardwareNoError);
	for (const UInt64 rate : { 44100u, 48000u, 44100u, 48000u })
		EXPECT_EQ(table.PerformDeviceConfigurationChange(host().driver(), kDevice, rate, nullptr),
			  kAudioHardwareNoError);
	done = true;
	cycle.join();
}

} // namespace
