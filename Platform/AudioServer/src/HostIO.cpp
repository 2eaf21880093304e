// The I/O side of the stand-in audio server: starting and stopping I/O,
// learning what to drive, and running one cycle.

#include <AudioServer/PlugInHost.h>

#include <AudioServer/IOBufferCheck.h>
#include <AudioServer/StreamFormatCheck.h>

#include <cstring>
#include <utility>

namespace kel::audioserver {

namespace {

// The operations of one cycle, in the order the audio server runs them.
constexpr UInt32 kCycleOperations[] = {
	kAudioServerPlugInIOOperationThread,	     kAudioServerPlugInIOOperationCycle,
	kAudioServerPlugInIOOperationReadInput,	     kAudioServerPlugInIOOperationConvertInput,
	kAudioServerPlugInIOOperationProcessInput,   kAudioServerPlugInIOOperationProcessOutput,
	kAudioServerPlugInIOOperationMixOutput,	     kAudioServerPlugInIOOperationProcessMix,
	kAudioServerPlugInIOOperationConvertMix,     kAudioServerPlugInIOOperationWriteMix,
};

// Names an object by its number alone in fault messages, e.g. "object 7".
std::string objectName(AudioObjectID objectID)
{
	return "object " + std::to_string(objectID);
}

} // namespace

template<typename T>
bool PlugInHost::readProperty(AudioObjectID objectID, AudioObjectPropertySelector selector, T &value)
{
	// Reads through getData, so every fixed-size property learned for I/O also goes through the
	// null-buffer and short-buffer probes.
	std::vector<uint8_t> data;
	const OSStatus status = getData(objectID, address(selector), sizeof(T), data);
	// A wrong size counts as failure even without an error status, e.g. 8 bytes answered for a
	// 4-byte UInt32.
	if (status != kAudioHardwareNoError || data.size() != sizeof(T)) {
		// When getData has already recorded a fault, it is not recorded a second time; otherwise
		// the status and the byte count are recorded.
		if (status != kPlugInHostFaultFound)
			fault(objectName(objectID) + ": " + fourCC(selector) + " answered " + fourCC(UInt32(status)) +
			      " with " + std::to_string(data.size()) + " bytes");
		return false;
	}
	std::memcpy(&value, data.data(), sizeof(T));
	return true;
}

// The device's streams are the objects it owns of the stream class; each
// is driven in its physical format, which must be its virtual format too,
// since the stand-in converts nothing, at the device's nominal rate.
OSStatus PlugInHost::learnIOPlan(AudioObjectID deviceID, UInt32 clientID, IOPlan &plan)
{
	// Resets the plan, so a plan from an earlier attempt keeps no streams or operations.
	plan = IOPlan{};
	plan.deviceID = deviceID;
	plan.clientID = clientID;
	Float64 rate = 0;
	// On failure readProperty has already recorded the fault, so only the status is passed on.
	if (!readProperty(deviceID, kAudioDevicePropertyNominalSampleRate, rate) ||
	    !readProperty(deviceID, kAudioDevicePropertyZeroTimeStampPeriod, plan.zeroTimeStampPeriod))
		return kPlugInHostFaultFound;
	// A period of 0 is refused here, before a ZeroTimeStampCheck is made with it.
	if (plan.zeroTimeStampPeriod == 0)
		return fault("device " + std::to_string(deviceID) + ": the zero time stamp period is 0");

	UInt32 ownedSize = 0;
	std::vector<uint8_t> owned;
	// Asks for the size first and then offers exactly that many bytes for the list.
	if (dataSize(deviceID, address(kAudioObjectPropertyOwnedObjects), ownedSize) != kAudioHardwareNoError ||
	    getData(deviceID, address(kAudioObjectPropertyOwnedObjects), ownedSize, owned) != kAudioHardwareNoError)
		return fault("device " + std::to_string(deviceID) + ": its owned objects cannot be read");
	// Steps by whole IDs; trailing bytes short of an ID are ignored, e.g. 10 bytes give two IDs.
	for (size_t at = 0; at + sizeof(AudioObjectID) <= owned.size(); at += sizeof(AudioObjectID)) {
		AudioObjectID objectID;
		std::memcpy(&objectID, owned.data() + at, sizeof(objectID));
		AudioClassID objectClass = 0;
		// Every owned object's class is read, so an unreadable non-stream object also ends the
		// learning.
		if (!readProperty(objectID, kAudioObjectPropertyClass, objectClass))
			return kPlugInHostFaultFound;
		if (objectClass != kAudioStreamClassID)
			continue;

		IOStream stream{ objectID, false, {} };
		UInt32 direction = 0;
		AudioStreamBasicDescription virtualFormat{};
		if (!readProperty(objectID, kAudioStreamPropertyDirection, direction) ||
		    !readProperty(objectID, kAudioStreamPropertyVirtualFormat, virtualFormat) ||
		    !readProperty(objectID, kAudioStreamPropertyPhysicalFormat, stream.format))
			return kPlugInHostFaultFound;
		// Direction 1 is taken for input; any other value is taken for output.
		stream.input = direction == 1;
		const std::string name = "stream " + std::to_string(objectID);
		if (!sameFormat(virtualFormat, stream.format))
			return fault(name + ": the virtual format (" + describeFormat(virtualFormat) +
				     ") is not the physical format (" + describeFormat(stream.format) + ")");
		if (const auto reason = unsupportedFormat(stream.format))
			return fault(name + ": " + *reason);
		// An exact comparison of the Float64 values: the format's rate must be the very rate the
		// device answered.
		if (stream.format.mSampleRate != rate)
			return fault(name + ": the format's rate " + std::to_string(stream.format.mSampleRate) +
				     " is not the device's nominal rate " + std::to_string(rate));
		plan.streams.push_back(stream);
	}

	// Asking in kCycleOperations order keeps plan.operations in cycle order for runCycle.
	for (UInt32 operation : kCycleOperations) {
		Boolean willDo = false;
		Boolean inPlace = false;
		const OSStatus status = table().WillDoIOOperation(driver_, deviceID, clientID, operation, &willDo,
								  &inPlace);
		if (status != kAudioHardwareNoError)
			return fault("WillDoIOOperation " + fourCC(operation) + " answered " + fourCC(UInt32(status)));
		if (!willDo)
			continue;
		// Only 'read' and 'rite' are driven; any other operation the device will do ends the
		// learning with a fault.
		if (operation != kAudioServerPlugInIOOperationReadInput &&
		    operation != kAudioServerPlugInIOOperationWriteMix)
			return fault("the device will do " + fourCC(operation) + ", which this server does not drive");
		plan.operations.push_back(operation);
	}
	return kAudioHardwareNoError;
}

OSStatus PlugInHost::startIO(AudioObjectID deviceID, UInt32 clientID)
{
	// ioMutex_ keeps a client and a configuration change from starting or stopping at once; the
	// Locked variants expect it held.
	std::lock_guard io(ioMutex_);
	return startIOLocked(deviceID, clientID);
}

OSStatus PlugInHost::stopIO(AudioObjectID deviceID, UInt32 clientID)
{
	std::lock_guard io(ioMutex_);
	return stopIOLocked(deviceID, clientID);
}

OSStatus PlugInHost::startIOLocked(AudioObjectID deviceID, UInt32 clientID)
{
	// The driver's StartIO comes first, so the plan is learned from the device as it runs.
	const OSStatus status = table().StartIO(driver_, deviceID, clientID);
	if (status != kAudioHardwareNoError)
		return status;
	auto plan = std::make_shared<IOPlan>();
	if (learnIOPlan(deviceID, clientID, *plan) != kAudioHardwareNoError) {
		// If learning fails, the device is stopped again so it does not run undriven; the fault is
		// already recorded.
		table().StopIO(driver_, deviceID, clientID);
		return kPlugInHostFaultFound;
	}
	std::lock_guard lock(mutex_);
	ioRunning_ = true;
	// A new run number makes checkZeroTimeStamp ignore stamps from cycles of any earlier run.
	ioRun_++;
	ioPlan_ = std::move(plan);
	// The new timeline starts with no stamps seen.
	zeroTimeStamps_ = ZeroTimeStampCheck(ioPlan_->zeroTimeStampPeriod);
	return kAudioHardwareNoError;
}

OSStatus PlugInHost::stopIOLocked(AudioObjectID deviceID, UInt32 clientID)
{
	// Cycles still running from here on belong to no run: their time stamps
	// are not compared with the next run's.
	std::shared_ptr<const IOPlan> plan;
	{
		std::lock_guard lock(mutex_);
		// Clearing the plan and the running flag before the driver's StopIO makes later runCycle
		// calls answer kAudioHardwareNotRunningError.
		plan = std::exchange(ioPlan_, nullptr);
		ioRunning_ = false;
		ioRun_++;
	}
	const OSStatus status = table().StopIO(driver_, deviceID, clientID);
	// Restores state only if I/O was running; otherwise the driver's status is returned and only
	// the run number has moved.
	if (status != kAudioHardwareNoError && plan) {
		// Refused: I/O goes on, its timeline checked anew.
		std::lock_guard lock(mutex_);
		ioRunning_ = true;
		// A further increment, so cycles begun before this stop attempt still match no run.
		ioRun_++;
		ioPlan_ = plan;
		zeroTimeStamps_ = ZeroTimeStampCheck(plan->zeroTimeStampPeriod);
	}
	return status;
}

std::shared_ptr<const IOPlan> PlugInHost::ioPlan() const
{
	std::lock_guard lock(mutex_);
	return ioPlan_;
}

std::optional<AudioStreamBasicDescription> PlugInHost::inputFormat() const
{
	// The first input stream in the order the device listed its owned objects.
	if (std::shared_ptr<const IOPlan> plan = ioPlan())
		for (const IOStream &stream : plan->streams)
			if (stream.input)
				return stream.format;
	return std::nullopt;
}

std::optional<std::string> PlugInHost::checkZeroTimeStamp(UInt64 run, Float64 sampleTime, UInt64 hostTime,
							  UInt64 seed)
{
	std::lock_guard lock(mutex_);
	// Stamps from a cycle that overlapped a stop, or from a stale run, are passed over as fine.
	if (!ioRunning_ || run != ioRun_)
		return std::nullopt;
	return zeroTimeStamps_.check(sampleTime, hostTime, seed);
}

OSStatus PlugInHost::readInput(const IOPlan &plan, const IOStream &stream, UInt32 frames,
			       const AudioServerPlugInIOCycleInfo &cycle, std::vector<uint8_t> &buffer)
{
	// A fresh marker of frames times bytes per frame, e.g. 512 frames of 4 bytes give 2048 bytes.
	const std::vector<uint8_t> marker = readMarker_.next(size_t(frames) * stream.format.mBytesPerFrame);
	// The buffer gets a copy; marker stays untouched so that what the driver left unwritten can be
	// found.
	buffer = marker;
	const OSStatus status = table().DoIOOperation(driver_, plan.deviceID, stream.id, plan.clientID,
						      kAudioServerPlugInIOOperationReadInput, frames, &cycle,
						      buffer.data(), nullptr);
	// A driver error is returned as it is, and the buffer is not checked.
	if (status != kAudioHardwareNoError)
		return status;
	if (const auto unwritten = findUnwrittenFrames(buffer, marker, stream.format.mBytesPerFrame)) {
		const std::string which = unwritten->frames == 1
						  ? "the frame at byte "
						  : std::to_string(unwritten->frames) + " frames from byte ";
		return fault("'read' of stream " + std::to_string(stream.id) + " left " + which +
			     std::to_string(unwritten->offset) + " of " + std::to_string(buffer.size()) +
			     " unwritten");
	}
	return kAudioHardwareNoError;
}

OSStatus PlugInHost::writeMix(const IOPlan &plan, const IOStream &stream, UInt32 frames,
			      const AudioServerPlugInIOCycleInfo &cycle)
{
	std::vector<uint8_t> mix(size_t(frames) * stream.format.mBytesPerFrame);
	fillMixedOutput(mix, cycle.mIOCycleCounter);
	// A copy kept to compare with, so any byte the driver changed shows.
	const std::vector<uint8_t> sent = mix;
	const OSStatus status = table().DoIOOperation(driver_, plan.deviceID, stream.id, plan.clientID,
						      kAudioServerPlugInIOOperationWriteMix, frames, &cycle,
						      mix.data(), nullptr);
	if (status != kAudioHardwareNoError)
		return status;
	if (mix != sent)
		return fault("'rite' of stream " + std::to_string(stream.id) +
			     " wrote into the mixed output it is given to read");
	return kAudioHardwareNoError;
}

OSStatus PlugInHost::runCycle(UInt32 frames, std::vector<uint8_t> &input)
{
	std::shared_ptr<const IOPlan> plan;
	UInt64 run;
	{
		// The plan and run are taken under the lock; the shared_ptr keeps the plan alive even if a
		// stop clears ioPlan_ mid-cycle.
		std::lock_guard lock(mutex_);
		if (!ioRunning_)
			return kAudioHardwareNotRunningError;
		plan = ioPlan_;
		run = ioRun_;
	}
	const AudioServerPlugInDriverInterface &driver = table();
	AudioServerPlugInIOCycleInfo cycle{};
	// Counts across all runs and starts at 1.
	cycle.mIOCycleCounter = ++cycleCounter_;
	cycle.mNominalIOBufferFrameSize = frames;

	Float64 sampleTime = 0;
	UInt64 hostTime = 0;
	UInt64 seed = 0;
	OSStatus status = driver.GetZeroTimeStamp(driver_, plan->deviceID, plan->clientID, &sampleTime, &hostTime,
						  &seed);
	if (status != kAudioHardwareNoError)
		return status;
	// The stamp is checked before any operation runs.
	if (const auto problem = checkZeroTimeStamp(run, sampleTime, hostTime, seed))
		return fault(*problem);
	cycle.mCurrentTime.mSampleTime = sampleTime;
	cycle.mCurrentTime.mHostTime = hostTime;

	// Left empty when the plan has no input stream or no 'read'.
	input.clear();
	bool inputRead = false;
	for (const UInt32 operation : plan->operations) {
		// Begin is called for each operation; if it fails, its streams are skipped but End is
		// still called.
		status = driver.BeginIOOperation(driver_, plan->deviceID, plan->clientID, operation, frames, &cycle);
		const bool reading = operation == kAudioServerPlugInIOOperationReadInput;
		for (const IOStream &stream : plan->streams) {
			if (status != kAudioHardwareNoError || stream.input != reading)
				continue;
			if (!reading) {
				status = writeMix(*plan, stream, frames, cycle);
			} else if (!inputRead) {
				status = readInput(*plan, stream, frames, cycle, input);
				inputRead = true;
			} else {
				std::vector<uint8_t> more;
				status = readInput(*plan, stream, frames, cycle, more);
			}
		}
		const OSStatus ended = driver.EndIOOperation(driver_, plan->deviceID, plan->clientID, operation,
							     frames, &cycle);
		// The first error wins: an error from Begin or from a stream operation outranks End's
		// answer.
		if (status == kAudioHardwareNoError)
			status = ended;
		if (status != kAudioHardwareNoError)
			return status;
	}
	return kAudioHardwareNoError;
}

} // namespace kel::audioserver
