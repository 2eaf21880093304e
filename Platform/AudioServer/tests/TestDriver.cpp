// A small driver for the stand-in audio server's own tests: one device (3)
// with an input stream (4) and an output stream (8) in a format chosen from
// outside, which breaks one of the rules the server checks on request.
//
// Settings are "key=value" pairs separated by commas, taken from the
// environment variable KEL_TEST_AUDIO_DRIVER at Initialize or handed to
// KelTestDriver_Configure(): rate, channels, bits and fault (see kFaults).
// 'read' delivers a byte ramp that runs on from cycle to cycle, starting at
// 0 with every StartIO; with sample=V every sample holds V instead, and with
// replay=1 'read' writes what it found in the buffer on its previous call
// (zeros on the first after StartIO).

#include <AudioServer/AudioServerPlugIn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Each fault breaks one rule the host checks, and configure() picks it by its name in kFaults.
enum class Fault {
	None,
	Unwritten,	   // 'read' leaves the last frame alone
	UnwrittenFirst,	   // 'read' leaves the first frame alone
	WritesOutput,	   // 'rite' changes the mixed output
	StampBack,	   // the third zero time stamp goes back to 0
	HostTimeBack,	   // the host time of the zero time stamps runs backwards
	SeedChange,	   // every zero time stamp has a new seed
	OffPeriod,	   // zero time stamps one frame off the period
	FormatsDiffer,	   // the physical format has a channel more than the virtual one
	OversizeAnswer,	   // the nominal rate is answered as 12 bytes
	WritesOnError,	   // the nominal rate is written into a buffer that is too small
	AcceptsNullBuffer, // the nominal rate is "answered" into a null buffer
	WritesPastBuffer,  // the nominal rate comes with 4 bytes more than answered
};

// An unknown name leaves the fault unchanged.
const struct {
	const char *name;
	Fault fault;
} kFaults[] = {
	{ "none", Fault::None },
	{ "unwritten", Fault::Unwritten },
	{ "unwritten-first", Fault::UnwrittenFirst },
	{ "writes-output", Fault::WritesOutput },
	{ "stamp-back", Fault::StampBack },
	{ "host-time-back", Fault::HostTimeBack },
	{ "seed-change", Fault::SeedChange },
	{ "off-period", Fault::OffPeriod },
	{ "formats-differ", Fault::FormatsDiffer },
	{ "oversize-answer", Fault::OversizeAnswer },
	{ "writes-on-error", Fault::WritesOnError },
	{ "accepts-null-buffer", Fault::AcceptsNullBuffer },
	{ "writes-past-buffer", Fault::WritesPastBuffer },
};

// The object IDs the driver answers for; every other ID is unknown or a bad object.
constexpr AudioObjectID kDevice = 3;
constexpr AudioObjectID kInputStream = 4;
constexpr AudioObjectID kOutputStream = 8;
// Zero time stamps fall on multiples of this many frames, and the device also answers it as its
// period.
constexpr UInt32 kPeriod = 4096;

// The defaults stand for every key a configuration leaves out, because each configure() starts
// again from them.
struct Settings {
	Float64 rate = 48000;
	UInt32 channels = 2;
	UInt32 bits = 16;
	Fault fault = Fault::None;
	std::optional<long long> sample;
	bool replay = false;
};

// Settings are copied whole under this lock, so an I/O call never sees half of a Configure made
// from another thread.
std::mutex gSettingsMutex;
Settings gSettings;
std::atomic<UInt64> gStamps{ 0 };   // zero time stamps answered since StartIO
std::atomic<UInt64> gPosition{ 0 }; // bytes of the ramp delivered since StartIO
// Guards gFoundBefore, which StartIO clears and 'read' swaps.
std::mutex gReplayMutex;
std::vector<uint8_t> gFoundBefore; // what the previous 'read' found in its buffer

Settings settings()
{
	std::lock_guard lock(gSettingsMutex);
	return gSettings;
}

// Parses "key=value" pairs. A pair without '=' and an unknown key are skipped, and a value that is
// not a number reads as 0. "rate=32000,bits=24" gives 32000 Hz, 2 channels and 24 bits.
void configure(std::string_view text)
{
	Settings parsed;
	while (!text.empty()) {
		const size_t comma = text.find(',');
		const std::string_view pair = text.substr(0, comma);
		// After the last pair, find gives npos, so substr takes the whole rest as the pair and the
		// loop ends.
		text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
		const size_t equals = pair.find('=');
		if (equals == std::string_view::npos)
			continue;
		const std::string_view key = pair.substr(0, equals);
		// Copied so the conversions get a null-terminated string.
		const std::string value(pair.substr(equals + 1));
		if (key == "rate")
			parsed.rate = std::strtod(value.c_str(), nullptr);
		else if (key == "channels")
			parsed.channels = UInt32(std::strtoul(value.c_str(), nullptr, 10));
		else if (key == "bits")
			parsed.bits = UInt32(std::strtoul(value.c_str(), nullptr, 10));
		else if (key == "sample")
			parsed.sample = std::strtoll(value.c_str(), nullptr, 10);
		else if (key == "replay")
			parsed.replay = value == "1";
		else if (key == "fault")
			for (const auto &known : kFaults)
				if (value == known.name)
					parsed.fault = known.fault;
	}
	std::lock_guard lock(gSettingsMutex);
	gSettings = parsed;
}

AudioStreamBasicDescription format(const Settings &s)
{
	AudioStreamBasicDescription description{};
	description.mSampleRate = s.rate;
	description.mFormatID = kAudioFormatLinearPCM;
	description.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
	// For example, 6 channels of 32 bits make 24 bytes a frame, and a packet is always one frame.
	description.mBytesPerFrame = s.channels * s.bits / 8;
	description.mBytesPerPacket = description.mBytesPerFrame;
	description.mFramesPerPacket = 1;
	description.mChannelsPerFrame = s.channels;
	description.mBitsPerChannel = s.bits;
	return description;
}

// Answers a fixed-size value; too small a buffer fails before anything is written. Callers have
// already rejected a null buffer.
template<typename T>
OSStatus answer(UInt32 inDataSize, UInt32 *outDataSize, void *outData, const T &value)
{
	if (inDataSize < sizeof(T))
		return kAudioHardwareBadPropertySizeError;
	std::memcpy(outData, &value, sizeof(T));
	*outDataSize = sizeof(T);
	return kAudioHardwareNoError;
}

// The nominal rate, answered with the fault asked for.
OSStatus answerRate(const Settings &s, UInt32 inDataSize, UInt32 *outDataSize, void *outData)
{
	// Each faulty answer applies only under its own condition; otherwise control falls through to
	// the correct answer below.
	switch (s.fault) {
	// Reports success for a null buffer without answering anything.
	case Fault::AcceptsNullBuffer:
		if (!outData)
			return kAudioHardwareNoError;
		break;
	case Fault::WritesOnError:
		// Zeros the short buffer and still reports a size error; the host's one-byte-short probe
		// offers 7 bytes.
		if (outData && inDataSize < sizeof(Float64)) {
			std::memset(outData, 0, inDataSize);
			return kAudioHardwareBadPropertySizeError;
		}
		break;
	case Fault::OversizeAnswer:
	case Fault::WritesPastBuffer:
		// With 8 or more bytes offered, OversizeAnswer writes 8 and claims 12, while
		// WritesPastBuffer claims 8 but zeros 4 more bytes after them.
		if (outData && inDataSize >= sizeof(Float64)) {
			std::memcpy(outData, &s.rate, sizeof(Float64));
			if (s.fault == Fault::WritesPastBuffer)
				std::memset(static_cast<uint8_t *>(outData) + sizeof(Float64), 0, 4);
			*outDataSize = s.fault == Fault::OversizeAnswer ? 12 : sizeof(Float64);
			return kAudioHardwareNoError;
		}
		break;
	default:
		break;
	}
	// The correct answer refuses a null buffer.
	if (!outData)
		return kAudioHardwareIllegalOperationError;
	return answer(inDataSize, outDataSize, outData, s.rate);
}

bool isStream(AudioObjectID objectID)
{
	return objectID == kInputStream || objectID == kOutputStream;
}

// The device and the streams each answer four selectors, and the nominal rate belongs to the
// device alone.
bool known(AudioObjectID objectID, AudioObjectPropertySelector selector)
{
	if (objectID == kDevice)
		return selector == kAudioObjectPropertyClass || selector == kAudioObjectPropertyOwnedObjects ||
		       selector == kAudioDevicePropertyNominalSampleRate ||
		       selector == kAudioDevicePropertyZeroTimeStampPeriod;
	if (isStream(objectID))
		return selector == kAudioObjectPropertyClass || selector == kAudioStreamPropertyDirection ||
		       selector == kAudioStreamPropertyVirtualFormat || selector == kAudioStreamPropertyPhysicalFormat;
	return false;
}

// gDriver points at a pointer to the table, the double indirection the host dereferences as
// (*driver)->; it is also the identity that ours() checks.
extern AudioServerPlugInDriverInterface gInterface;
AudioServerPlugInDriverInterface *gInterfacePtr = &gInterface;
AudioServerPlugInDriverRef gDriver = &gInterfacePtr;

bool ours(const void *driver)
{
	return driver == gDriver;
}

// The one static object answers for both the driver interface and IUnknown; any other UUID gets
// E_NOINTERFACE.
HRESULT QueryInterface(void *driver, REFIID uuid, LPVOID *outInterface)
{
	if (!ours(driver) || !outInterface)
		return kAudioHardwareIllegalOperationError;
	const CFUUIDBytes wanted = CFUUIDGetUUIDBytes(kAudioServerPlugInDriverInterfaceUUID);
	const CFUUIDBytes unknown = CFUUIDGetUUIDBytes(IUnknownUUID);
	if (std::memcmp(&uuid, &wanted, sizeof uuid) != 0 && std::memcmp(&uuid, &unknown, sizeof uuid) != 0)
		return E_NOINTERFACE;
	*outInterface = gDriver;
	return S_OK;
}

// The object is static and never freed, so no count is kept.
ULONG AddRef(void *)
{
	return 1;
}

ULONG Release(void *)
{
	return 1;
}

OSStatus Initialize(AudioServerPlugInDriverRef, AudioServerPlugInHostRef)
{
	// Settings from the environment apply when the host initializes the driver; without the
	// variable, the current settings stay.
	if (const char *text = std::getenv("KEL_TEST_AUDIO_DRIVER"))
		configure(text);
	return kAudioHardwareNoError;
}

// Devices are fixed, so creating and destroying them is refused.
OSStatus CreateDevice(AudioServerPlugInDriverRef, CFDictionaryRef, const AudioServerPlugInClientInfo *,
		      AudioObjectID *)
{
	return kAudioHardwareUnsupportedOperationError;
}

OSStatus DestroyDevice(AudioServerPlugInDriverRef, AudioObjectID)
{
	return kAudioHardwareUnsupportedOperationError;
}

OSStatus forDevice(AudioObjectID deviceID)
{
	return deviceID == kDevice ? kAudioHardwareNoError : kAudioHardwareBadObjectError;
}

// Serves both client slots of the table, checking only the device ID.
OSStatus DeviceClient(AudioServerPlugInDriverRef, AudioObjectID deviceID, const AudioServerPlugInClientInfo *)
{
	return forDevice(deviceID);
}

OSStatus ConfigurationChange(AudioServerPlugInDriverRef, AudioObjectID deviceID, UInt64, void *)
{
	return forDevice(deviceID);
}

// Keeps the counters; only StartIO resets them.
OSStatus StopIO(AudioServerPlugInDriverRef, AudioObjectID deviceID, UInt32)
{
	return forDevice(deviceID);
}

// Serves the begin and end slots around an I/O operation.
OSStatus IOOperation(AudioServerPlugInDriverRef, AudioObjectID deviceID, UInt32, UInt32, UInt32,
		     const AudioServerPlugInIOCycleInfo *)
{
	return forDevice(deviceID);
}

// Scope and element are ignored; only the object and the selector decide.
Boolean HasProperty(AudioServerPlugInDriverRef, AudioObjectID objectID, pid_t,
		    const AudioObjectPropertyAddress *address)
{
	return address && known(objectID, address->mSelector);
}

OSStatus IsPropertySettable(AudioServerPlugInDriverRef, AudioObjectID objectID, pid_t,
			    const AudioObjectPropertyAddress *address, Boolean *outIsSettable)
{
	if (!address || !outIsSettable)
		return kAudioHardwareIllegalOperationError;
	if (!known(objectID, address->mSelector))
		return kAudioHardwareUnknownPropertyError;
	*outIsSettable = false;
	return kAudioHardwareNoError;
}

OSStatus GetPropertyDataSize(AudioServerPlugInDriverRef, AudioObjectID objectID, pid_t,
			     const AudioObjectPropertyAddress *address, UInt32, const void *, UInt32 *outDataSize)
{
	if (!address || !outDataSize)
		return kAudioHardwareIllegalOperationError;
	if (!known(objectID, address->mSelector))
		return kAudioHardwareUnknownPropertyError;
	switch (address->mSelector) {
	// Two object IDs make 8 bytes.
	case kAudioObjectPropertyOwnedObjects:
		*outDataSize = 2 * sizeof(AudioObjectID);
		break;
	case kAudioDevicePropertyNominalSampleRate:
		*outDataSize = sizeof(Float64);
		break;
	case kAudioStreamPropertyVirtualFormat:
	case kAudioStreamPropertyPhysicalFormat:
		*outDataSize = sizeof(AudioStreamBasicDescription);
		break;
	// Class, period and direction are all 4-byte values.
	default:
		*outDataSize = sizeof(UInt32);
		break;
	}
	return kAudioHardwareNoError;
}

OSStatus GetPropertyData(AudioServerPlugInDriverRef, AudioObjectID objectID, pid_t,
			 const AudioObjectPropertyAddress *address, UInt32, const void *, UInt32 inDataSize,
			 UInt32 *outDataSize, void *outData)
{
	if (!address || !outDataSize)
		return kAudioHardwareIllegalOperationError;
	if (!known(objectID, address->mSelector))
		return kAudioHardwareUnknownPropertyError;
	const Settings s = settings();
	// The rate is handled first because answerRate deals with a null buffer itself, for
	// AcceptsNullBuffer.
	if (objectID == kDevice && address->mSelector == kAudioDevicePropertyNominalSampleRate)
		return answerRate(s, inDataSize, outDataSize, outData);
	if (!outData)
		return kAudioHardwareIllegalOperationError;

	switch (address->mSelector) {
	case kAudioObjectPropertyClass:
		return answer<AudioClassID>(inDataSize, outDataSize, outData,
					    objectID == kDevice ? kAudioDeviceClassID : kAudioStreamClassID);
	case kAudioObjectPropertyOwnedObjects: {
		const AudioObjectID owned[] = { kInputStream, kOutputStream };
		// A shorter buffer gets as many IDs as fit: 6 bytes take one ID, and the answer is 4
		// bytes.
		const UInt32 fitting = std::min<UInt32>(2, inDataSize / sizeof(AudioObjectID));
		std::memcpy(outData, owned, fitting * sizeof(AudioObjectID));
		*outDataSize = fitting * sizeof(AudioObjectID);
		return kAudioHardwareNoError;
	}
	case kAudioDevicePropertyZeroTimeStampPeriod:
		return answer<UInt32>(inDataSize, outDataSize, outData, kPeriod);
	case kAudioStreamPropertyDirection:
		// 1 for the input stream, 0 for the output stream.
		return answer<UInt32>(inDataSize, outDataSize, outData, objectID == kInputStream ? 1 : 0);
	case kAudioStreamPropertyVirtualFormat:
		return answer(inDataSize, outDataSize, outData, format(s));
	case kAudioStreamPropertyPhysicalFormat: {
		Settings physical = s;
		// With FormatsDiffer, 2 channels become 3, so the virtual and physical formats no longer
		// match.
		if (s.fault == Fault::FormatsDiffer)
			physical.channels++;
		return answer(inDataSize, outDataSize, outData, format(physical));
	}
	}
	// Not reached, since every selector known() accepts is handled above.
	return kAudioHardwareUnknownPropertyError;
}

// Nothing is settable, in line with IsPropertySettable.
OSStatus SetPropertyData(AudioServerPlugInDriverRef, AudioObjectID, pid_t, const AudioObjectPropertyAddress *,
			 UInt32, const void *, UInt32, const void *)
{
	return kAudioHardwareUnknownPropertyError;
}

OSStatus StartIO(AudioServerPlugInDriverRef, AudioObjectID deviceID, UInt32)
{
	if (deviceID != kDevice)
		return kAudioHardwareBadObjectError;
	// Every start begins the ramp, the stamps and the replay memory anew, so 'read' starts at ramp
	// byte 0 and replays zeros first.
	gStamps = 0;
	gPosition = 0;
	std::lock_guard lock(gReplayMutex);
	gFoundBefore.clear();
	return kAudioHardwareNoError;
}

// Stamp n has sample time n × 4096, host time 1000000 + n × 1000 and seed 1; stamp 2 is (8192,
// 1002000, 1).
OSStatus GetZeroTimeStamp(AudioServerPlugInDriverRef, AudioObjectID deviceID, UInt32, Float64 *outSampleTime,
			  UInt64 *outHostTime, UInt64 *outSeed)
{
	if (deviceID != kDevice)
		return kAudioHardwareBadObjectError;
	const Fault fault = settings().fault;
	// An atomic post-increment, so calls from two threads still get distinct values of n.
	const UInt64 n = gStamps++;
	Float64 sampleTime = Float64(n * kPeriod);
	UInt64 hostTime = 1000000 + n * 1000;
	UInt64 seed = 1;
	// StampBack: the third stamp falls back to sample time 0 after 4096.
	if (fault == Fault::StampBack && n == 2)
		sampleTime = 0;
	// HostTimeBack: host times fall by 1000 per stamp, as 1000000, 999000, and so on.
	if (fault == Fault::HostTimeBack)
		hostTime = 1000000 - n * 1000;
	if (fault == Fault::SeedChange)
		seed += n;
	// OffPeriod leaves stamp 0 on the period and moves later stamps one frame off: 4097, 8193, and
	// so on.
	if (fault == Fault::OffPeriod && n > 0)
		sampleTime += 1;
	*outSampleTime = sampleTime;
	*outHostTime = hostTime;
	*outSeed = seed;
	return kAudioHardwareNoError;
}

// Only 'read' input and 'write' mix are done, both in place in the main buffer.
OSStatus WillDoIOOperation(AudioServerPlugInDriverRef, AudioObjectID deviceID, UInt32, UInt32 operationID,
			   Boolean *outWillDo, Boolean *outWillDoInPlace)
{
	if (deviceID != kDevice)
		return kAudioHardwareBadObjectError;
	*outWillDo = operationID == kAudioServerPlugInIOOperationReadInput ||
		     operationID == kAudioServerPlugInIOOperationWriteMix;
	*outWillDoInPlace = true;
	return kAudioHardwareNoError;
}

OSStatus DoIOOperation(AudioServerPlugInDriverRef, AudioObjectID deviceID, AudioObjectID streamID, UInt32,
		       UInt32 operationID, UInt32 frames, const AudioServerPlugInIOCycleInfo *, void *mainBuffer,
		       void *)
{
	// Both streams are accepted for either operation; only the operation ID decides what happens.
	if (deviceID != kDevice || !isStream(streamID))
		return kAudioHardwareBadObjectError;
	const Settings s = settings();
	auto *bytes = static_cast<uint8_t *>(mainBuffer);
	const size_t bytesPerFrame = format(s).mBytesPerFrame;
	if (operationID == kAudioServerPlugInIOOperationReadInput) {
		const size_t size = frames * bytesPerFrame;
		// first and end bound the bytes written: with 100 frames of 4 bytes, Unwritten stops at
		// byte 396 and UnwrittenFirst starts at byte 4.
		const size_t first = s.fault == Fault::UnwrittenFirst ? bytesPerFrame : 0;
		const size_t end = size - (s.fault == Fault::Unwritten ? bytesPerFrame : 0);
		const size_t bytesPerSample = s.bits / 8;
		std::vector<uint8_t> replayed;
		if (s.replay) {
			std::lock_guard lock(gReplayMutex);
			// Keeps what the host put in the buffer for the next call and takes what the previous
			// call found. resize pads with zeros on the first call after StartIO or when the
			// buffer grew.
			replayed = std::exchange(gFoundBefore, std::vector<uint8_t>(bytes, bytes + size));
			replayed.resize(size);
		}
		// Ramp bytes wrap at 256 and run on across calls through gPosition. A fixed sample repeats
		// its little-endian bytes, so with bits=16 and sample=258 the bytes alternate 2 and 1.
		for (size_t i = first; i < end; i++) {
			if (s.replay)
				bytes[i] = replayed[i];
			else if (s.sample)
				bytes[i] = uint8_t(uint64_t(*s.sample) >> (8 * (i % bytesPerSample)));
			else
				bytes[i] = uint8_t(gPosition++);
		}
	} else if (operationID == kAudioServerPlugInIOOperationWriteMix && s.fault == Fault::WritesOutput) {
		// WritesOutput flips every bit of the mix's first byte, which the host must see as a write
		// into its output.
		bytes[0] ^= 0xFF;
	}
	return kAudioHardwareNoError;
}

// After the reserved first slot, the entries follow the interface's slot order, and one function
// fills each group of slots that need the same answer.
AudioServerPlugInDriverInterface gInterface = {
	nullptr,
	QueryInterface,
	AddRef,
	Release,
	Initialize,
	CreateDevice,
	DestroyDevice,
	DeviceClient,
	DeviceClient,
	ConfigurationChange,
	ConfigurationChange,
	HasProperty,
	IsPropertySettable,
	GetPropertyDataSize,
	GetPropertyData,
	SetPropertyData,
	StartIO,
	StopIO,
	GetZeroTimeStamp,
	WillDoIOOperation,
	IOOperation,
	DoIOOperation,
	IOOperation,
};

} // namespace

// Returns the one static driver for the plug-in type and null for any other type; every call gives
// the same object.
extern "C" __attribute__((visibility("default"))) void *NullAudio_Create(CFAllocatorRef, CFUUIDRef requestedType)
{
	return CFEqual(requestedType, kAudioServerPlugInTypeUUID) ? gDriver : nullptr;
}

extern "C" __attribute__((visibility("default"))) void KelTestDriver_Configure(const char *settings)
{
	// Null is taken as empty, which restores every default.
	configure(settings ? settings : "");
}
