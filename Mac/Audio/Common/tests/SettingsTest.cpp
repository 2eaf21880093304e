// Settable values: volume and mute with their notifications, the nominal
// sample rate through the host's configuration change, the box's name and
// its acquired flag kept in host storage.

#include "DriverTestSupport.h"

#include <cmath>

using namespace audiotest;
using namespace std::chrono_literals;

namespace {

// The array reference accepts only a four-character literal plus its terminator.
AudioObjectPropertyAddress at(const char (&selector)[5])
{
	return address(AudioFourCC(selector));
}

// Gathers, in order, the selectors of every recorded notification for objectID since the last
// clearChanges.
std::vector<UInt32> changedSelectors(AudioObjectID objectID)
{
	std::vector<UInt32> selectors;
	for (const auto &change : host().changes())
		if (change.objectID == objectID)
			for (const auto &a : change.addresses)
				selectors.push_back(a.mSelector);
	return selectors;
}

TEST(AudioSettings, VolumeFollowsTheDecibelRuleAndReportsChanges)
{
	struct Step {
		const char selector[5];
		Float32 value;
		Float32 scalar;	  // stored afterwards
		Float32 decibels; // read afterwards
		bool changed;
	};
	// Values out of range are clamped: scalar 2.0 stores 1.0, -200 dB stores -96. The expected
	// pairs fit decibels = -96 + 102 × scalar², so 0.5 gives -96 + 25.5 = -70.5. A step that
	// leaves the stored value as it was sends no notification.
	const Step steps[] = {
		{ "lcdv", 6.0f, 1.0f, 6.0f, true },	 { "lcsv", 0.5f, 0.5f, -70.5f, true },
		{ "lcsv", 2.0f, 1.0f, 6.0f, true },	 { "lcsv", 1.0f, 1.0f, 6.0f, false },
		{ "lcdv", -200.0f, 0.0f, -96.0f, true }, { "lcdv", -96.0f, 0.0f, -96.0f, false },
	};
	for (const Step &step : steps) {
		SCOPED_TRACE(::testing::Message() << step.selector << " " << step.value);
		host().clearChanges();
		ASSERT_EQ(host().setValue(5, at(step.selector), step.value), kAudioHardwareNoError);
		Float32 scalar = -1;
		Float32 decibels = 0;
		ASSERT_EQ(host().getValue(5, at("lcsv"), scalar), kAudioHardwareNoError);
		ASSERT_EQ(host().getValue(5, at("lcdv"), decibels), kAudioHardwareNoError);
		EXPECT_NEAR(scalar, step.scalar, 1e-5);
		EXPECT_NEAR(decibels, step.decibels, 1e-4);
		const auto changes = host().changes();
		if (step.changed) {
			ASSERT_EQ(changes.size(), 1u);
			EXPECT_EQ(changes[0].objectID, 5u);
			// A single notification carries both selectors, "lcsv" before "lcdv".
			EXPECT_EQ(changedSelectors(5), (std::vector<UInt32>{ AudioFourCC("lcsv"), AudioFourCC("lcdv") }));
			EXPECT_EQ(changes[0].addresses[0].mScope, kAudioObjectPropertyScopeGlobal);
		} else {
			EXPECT_TRUE(changes.empty());
		}
	}
	// The other volume is untouched.
	Float32 other = -1;
	host().getValue(9, at("lcsv"), other);
	EXPECT_EQ(other, 0.0f);
	// Eight bytes for a Float32 value are refused as a wrong size.
	EXPECT_EQ(host().setData(5, at("lcsv"), &other, 8), kAudioHardwareBadPropertySizeError);
}

TEST(AudioSettings, MuteReportsOnlyRealChanges)
{
	// Any nonzero value is stored as 1, so 7 after 1 and the second 0 change nothing and must not
	// notify.
	for (UInt32 value : { 1u, 7u, 0u, 0u }) {
		UInt32 before = 0;
		host().getValue(6, at("bcvl"), before);
		host().clearChanges();
		ASSERT_EQ(host().setValue(6, at("bcvl"), value), kAudioHardwareNoError);
		UInt32 after = 9;
		host().getValue(6, at("bcvl"), after);
		EXPECT_EQ(after, value != 0 ? 1u : 0u);
		EXPECT_EQ(changedSelectors(6).size(), before != after ? 1u : 0u);
	}
	EXPECT_EQ(host().setData(6, at("bcvl"), "x", 1), kAudioHardwareBadPropertySizeError);
}

TEST(AudioSettings, StreamActiveFlag)
{
	host().clearChanges();
	ASSERT_EQ(host().setValue(8, at("sact"), UInt32(0)), kAudioHardwareNoError);
	UInt32 active = 1;
	host().getValue(8, at("sact"), active);
	EXPECT_EQ(active, 0u);
	EXPECT_EQ(changedSelectors(8), (std::vector<UInt32>{ AudioFourCC("sact") }));
	// The stream is set active again, since later tests run on the same host.
	ASSERT_EQ(host().setValue(8, at("sact"), UInt32(1)), kAudioHardwareNoError);
}

Float64 nominalRate()
{
	// Left at 0 if the get fails.
	Float64 rate = 0;
	host().getValue(kDevice, at("nsrt"), rate);
	return rate;
}

AudioStreamBasicDescription streamFormat()
{
	AudioStreamBasicDescription format{};
	host().getValue(kInputStream, at("sfmt"), format);
	return format;
}

TEST(AudioSettings, SampleRateChangesThroughTheHost)
{
	ASSERT_EQ(nominalRate(), 48000.0);
	host().clearChanges();
	// Counts configuration changes already carried out; each ++performed then waits for exactly
	// one more.
	size_t performed = host().configurationChanges().size();

	// The setter only asks; the host's own thread carries the change out.
	ASSERT_EQ(host().setValue(kDevice, at("nsrt"), Float64(44100)), kAudioHardwareNoError);
	EXPECT_EQ(changedSelectors(kDevice), (std::vector<UInt32>{ AudioFourCC("nsrt") }));
	ASSERT_TRUE(host().waitForConfigurationChanges(++performed, kPatience));
	auto last = host().configurationChanges().back();
	EXPECT_EQ(last.deviceID, kDevice);
	// The change's action carries the requested rate.
	EXPECT_EQ(last.action, 44100u);
	EXPECT_EQ(last.result, kAudioHardwareNoError);
	EXPECT_EQ(nominalRate(), 44100.0);
	EXPECT_EQ(streamFormat().mSampleRate, 44100.0);

	// Back to 48000 through the stream format.
	AudioStreamBasicDescription format = streamFormat();
	format.mSampleRate = 48000;
	// Setting the stream format's rate asks for a configuration change just as setting the rate on
	// the device does.
	ASSERT_EQ(host().setValue(kInputStream, at("sfmt"), format), kAudioHardwareNoError);
	ASSERT_TRUE(host().waitForConfigurationChanges(++performed, kPatience));
	EXPECT_EQ(nominalRate(), 48000.0);

	// The same rate asks for nothing; other rates and formats are refused.
	host().clearChanges();
	EXPECT_EQ(host().setValue(kDevice, at("nsrt"), Float64(48000)), kAudioHardwareNoError);
	EXPECT_EQ(host().setValue(kDevice, at("nsrt"), Float64(32000)), kAudioHardwareIllegalOperationError);
	// Four bytes are too few for a Float64 rate.
	EXPECT_EQ(host().setData(kDevice, at("nsrt"), &format, 4), kAudioHardwareBadPropertySizeError);
	AudioStreamBasicDescription threeChannels = streamFormat();
	threeChannels.mChannelsPerFrame = 3;
	EXPECT_EQ(host().setValue(kInputStream, at("sfmt"), threeChannels), kAudioDeviceUnsupportedFormatError);
	AudioStreamBasicDescription fast = streamFormat();
	fast.mSampleRate = 96000;
	EXPECT_EQ(host().setValue(kInputStream, at("pft "), fast), kAudioHardwareIllegalOperationError);
	// 39 bytes is one short of an AudioStreamBasicDescription.
	EXPECT_EQ(host().setData(kInputStream, at("sfmt"), &fast, 39), kAudioHardwareBadPropertySizeError);
	EXPECT_TRUE(host().changes().empty());
	// A change asked for after them is the next one carried out: none of
	// them asked for one.
	ASSERT_EQ(host().setValue(kDevice, at("nsrt"), Float64(44100)), kAudioHardwareNoError);
	ASSERT_TRUE(host().waitForConfigurationChanges(++performed, kPatience));
	// The count is exact, so no refused or same-rate call queued a change of its own.
	EXPECT_EQ(host().configurationChanges().size(), performed);
	EXPECT_EQ(host().configurationChanges().back().action, 44100u);
	ASSERT_EQ(host().setValue(kDevice, at("nsrt"), Float64(48000)), kAudioHardwareNoError);
	ASSERT_TRUE(host().waitForConfigurationChanges(++performed, kPatience));

	const AudioServerPlugInDriverInterface &table = host().table();
	// A direct call with an unsupported rate, or one naming an object other than the device, is
	// refused and leaves the rate at 48000.
	EXPECT_EQ(table.PerformDeviceConfigurationChange(host().driver(), kDevice, 32000, nullptr),
		  kAudioHardwareBadObjectError);
	EXPECT_EQ(table.PerformDeviceConfigurationChange(host().driver(), kBox, 44100, nullptr),
		  kAudioHardwareBadObjectError);
	EXPECT_EQ(nominalRate(), 48000.0);
}

TEST(AudioSettings, BoxNameIsHandedOutWithAReference)
{
	EXPECT_EQ(host().getString(kBox, at("lnam"), true), "Null Box");
	host().clearChanges();
	CFStringRef name = CFStringCreateWithCString(nullptr, "Studio", kCFStringEncodingUTF8);
	ASSERT_EQ(host().setValue(kBox, at("lnam"), name), kAudioHardwareNoError);
	CFRelease(name); // the driver keeps its own reference
	EXPECT_EQ(host().getString(kBox, at("lnam"), true), "Studio");
	EXPECT_EQ(changedSelectors(kBox), (std::vector<UInt32>{ AudioFourCC("lnam") }));
	// Four bytes are too few for a CFStringRef.
	EXPECT_EQ(host().setData(kBox, at("lnam"), &name, 4), kAudioHardwareBadPropertySizeError);
	CFStringRef none = nullptr;
	EXPECT_EQ(host().setValue(kBox, at("lnam"), none), kAudioHardwareIllegalOperationError);
	// The name is put back for tests that run later.
	ASSERT_EQ(host().setValue(kBox, at("lnam"), CFSTR("Null Box")), kAudioHardwareNoError);
}

TEST(AudioSettings, BoxIdentifyIsReportedLater)
{
	host().clearChanges();
	const auto set = std::chrono::steady_clock::now();
	ASSERT_EQ(host().setValue(kBox, at("iden"), UInt32(1)), kAudioHardwareNoError);
	const bool reportedYet = !changedSelectors(kBox).empty();
	// The report comes two seconds after the set; a test thread held up
	// longer than that has nothing to say about "not yet".
	if (std::chrono::steady_clock::now() - set < 2s) {
		EXPECT_FALSE(reportedYet);
	}
	EXPECT_TRUE(host().waitForChange(kBox, AudioFourCC("iden"), kPatience));
	EXPECT_EQ(host().setData(kBox, at("iden"), "x", 1), kAudioHardwareBadPropertySizeError);
}

std::optional<bool> storedAcquired()
{
	// Returns nothing when no value is stored; the copied value is released after it is read.
	CFPropertyListRef value = host().copyStorage("box acquired");
	if (!value)
		return std::nullopt;
	EXPECT_EQ(CFGetTypeID(value), CFBooleanGetTypeID());
	const bool acquired = CFBooleanGetValue(static_cast<CFBooleanRef>(value));
	CFRelease(value);
	return acquired;
}

TEST(AudioSettings, BoxAcquiredIsKeptInStorage)
{
	host().clearChanges();
	ASSERT_EQ(host().setValue(kBox, at("bxon"), UInt32(0)), kAudioHardwareNoError);
	EXPECT_EQ(storedAcquired(), false);
	// Releasing the box notifies its "bxon" and "bdv#" at once; the plug-in's "dev#" change is
	// awaited because it can arrive later.
	EXPECT_EQ(changedSelectors(kBox), (std::vector<UInt32>{ AudioFourCC("bxon"), AudioFourCC("bdv#") }));
	EXPECT_TRUE(host().waitForChange(kPlugIn, AudioFourCC("dev#"), kPatience));

	std::vector<uint8_t> data;
	EXPECT_EQ(host().getData(kPlugIn, at("dev#"), 64, data), kAudioHardwareNoError);
	EXPECT_TRUE(data.empty());
	EXPECT_EQ(host().getData(kPlugIn, at("ownd"), 64, data), kAudioHardwareNoError);
	// While released, "ownd" holds four bytes and "dev#" and "bdv#" are empty; after acquiring,
	// "ownd" grows to eight.
	EXPECT_EQ(data.size(), 4u);
	EXPECT_EQ(host().getData(kBox, at("bdv#"), 64, data), kAudioHardwareNoError);
	EXPECT_TRUE(data.empty());
	UInt32 size = 9;
	EXPECT_EQ(host().dataSize(kPlugIn, at("dev#"), size), kAudioHardwareNoError);
	EXPECT_EQ(size, 0u);

	// Setting the same state again changes nothing.
	host().clearChanges();
	ASSERT_EQ(host().setValue(kBox, at("bxon"), UInt32(0)), kAudioHardwareNoError);
	EXPECT_TRUE(host().changes().empty());

	// A reload reads the flag back: a number 0 releases the box, nothing
	// stored leaves it as it is, true acquires it.
	struct Reload {
		const char *name;
		CFPropertyListRef stored;
		bool acquired;
	};
	SInt32 zero = 0;
	SInt32 seven = 7;
	CFNumberRef numberZero = CFNumberCreate(nullptr, kCFNumberSInt32Type, &zero);
	CFNumberRef numberSeven = CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven);
	// The order matters: "nothing stored" expects the released state left by "number 0", and "a
	// string" expects the acquired state left by "number 7".
	const Reload reloads[] = {
		{ "true", kCFBooleanTrue, true },	 { "number 0", numberZero, false },
		{ "nothing stored", nullptr, false }, { "number 7", numberSeven, true },
		{ "a string", CFSTR("no"), true },	 { "false", kCFBooleanFalse, false },
	};
	for (const Reload &reload : reloads) {
		SCOPED_TRACE(reload.name);
		host().setStorage("box acquired", reload.stored);
		// Each initialize reads the stored flag back in.
		ASSERT_EQ(host().initialize(), kAudioHardwareNoError);
		UInt32 acquired = 9;
		host().getValue(kBox, at("bxon"), acquired);
		EXPECT_EQ(acquired, reload.acquired ? 1u : 0u);
	}
	CFRelease(numberZero);
	CFRelease(numberSeven);

	ASSERT_EQ(host().setValue(kBox, at("bxon"), UInt32(1)), kAudioHardwareNoError);
	EXPECT_EQ(storedAcquired(), true);
	EXPECT_EQ(host().getData(kPlugIn, at("ownd"), 64, data), kAudioHardwareNoError);
	EXPECT_EQ(data.size(), 8u);
}

} // namespace
