/*
 * Runs the device's I/O cycle: starting and stopping I/O, a clock built from zero time stamps, and
 * the per-buffer operations. startIO creates an AudioProvider if none is published, publishes it
 * in gQuenClient and starts it. NullAudio_DoIOOperation reads from it on the real-time thread
 * without a lock, counting itself in gDevice_IOCallsInFlight. stopIO unpublishes the provider,
 * waits for those calls to drain, then stops and deletes it. Time stamps count whole periods of
 * kDevice_ZeroTimeStampPeriod frames from the anchor that startIO sets, and every entry point
 * first checks the driver reference and the device ID.
 */
#include "NullAudio.h"

#include "DriverLog.h"
#include "DriverState.h"
#include "Provider/AudioProvider.h"

#include <AudioServer/MachTime.h>

#include <cstring>
#include <exception>
#include <memory>
#include <thread>

using namespace kelaudio;

namespace {

bool isOurDevice(AudioServerPlugInDriverRef driver, AudioObjectID deviceID)
{
	// Only the device object takes I/O calls; the stream and control IDs are rejected here.
	return isOurDriver(driver) && deviceID == kObjectID_Device;
}

// Takes the provider away from the I/O thread: once this returns, no I/O
// call uses it any more and it may be deleted.
AudioProvider *unpublishProvider()
{
	// Clearing the pointer first means any I/O call that starts later sees null and writes
	// silence; only calls already counted are waited for.
	AudioProvider *provider = gQuenClient.exchange(nullptr);
	// Busy-waits with yields instead of blocking, because the I/O side takes no lock it could
	// signal through.
	while (gDevice_IOCallsInFlight.load() != 0)
		std::this_thread::yield();
	return provider;
}

OSStatus startIO()
{
	std::lock_guard lock(gPlugIn_StateMutex);
	// Logs the running flag under the label ref_count.
	KEL_AUDIO_LOGF(kLogInfo, "ref_count = {}", gDevice_IOIsRunning);
	// One client's I/O at a time.
	if (gDevice_IOIsRunning != 0)
		return kAudioHardwareIllegalOperationError;

	// The flag is 0 or 1 only; a second start while running is refused above, and a failed start
	// resets it to 0.
	gDevice_IOIsRunning = 1;
	{
		std::lock_guard ioLock(gDevice_IOMutex);
		// Resetting the anchor restarts sample time at zero on each start; this is done under the
		// I/O mutex because GetZeroTimeStamp reads these values under it.
		gDevice_NumberTimeStamps = 0;
		gDevice_AnchorSampleTime = 0;
		gDevice_AnchorHostTime = mach_absolute_time();
	}
	try {
		// Reuses a provider that is still published; otherwise allocates one and publishes it
		// before starting it.
		if (!gQuenClient.load())
			gQuenClient.store(new AudioProvider());
		gQuenClient.load()->Start();
	} catch (const std::exception &error) {
		// The provider could not start: I/O does not run.
		KEL_AUDIO_LOG(kLogDanger, error.what());
		// The provider was already published when Start threw, so it goes through
		// unpublishProvider to wait out any I/O call before it is deleted.
		delete unpublishProvider();
		gDevice_IOIsRunning = 0;
		return kAudioHardwareUnspecifiedError;
	} catch (...) {
		delete unpublishProvider();
		gDevice_IOIsRunning = 0;
		return kAudioHardwareUnspecifiedError;
	}
	return kAudioHardwareNoError;
}

OSStatus stopIO()
{
	std::lock_guard lock(gPlugIn_StateMutex);
	if (gDevice_IOIsRunning == 0)
		return kAudioHardwareIllegalOperationError;
	gDevice_IOIsRunning = 0;
	// Stop and the destructor never throw.
	std::unique_ptr<AudioProvider> provider(unpublishProvider());
	if (provider)
		provider->Stop();
	return kAudioHardwareNoError;
}

} // namespace

OSStatus NullAudio_StartIO(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32)
{
	KEL_AUDIO_LOG(kLogTrace, kEnterLine);
	if (!isOurDevice(driver, deviceID))
		return kAudioHardwareBadObjectError;
	try {
		// startIO handles its own exceptions; this catch covers anything else, such as locking or
		// logging.
		return startIO();
	} catch (...) {
		return kAudioHardwareUnspecifiedError;
	}
}

OSStatus NullAudio_StopIO(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32)
{
	KEL_AUDIO_LOG(kLogTrace, kEnterLine);
	if (!isOurDevice(driver, deviceID))
		return kAudioHardwareBadObjectError;
	OSStatus result;
	try {
		result = stopIO();
	} catch (...) {
		result = kAudioHardwareUnspecifiedError;
	}
	// The leave line is logged whatever status stopIO produced.
	KEL_AUDIO_LOG(kLogTrace, kLeaveLine);
	return result;
}

OSStatus NullAudio_GetZeroTimeStamp(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32,
				    Float64 *outSampleTime, UInt64 *outHostTime, UInt64 *outSeed)
{
	if (!isOurDevice(driver, deviceID))
		return kAudioHardwareBadObjectError;

	// Taken so that a start's anchor reset or a rate change is never seen half written.
	std::lock_guard lock(gDevice_IOMutex);
	const UInt64 now = mach_absolute_time();
	// At 48000 Hz with a 1/1 timebase, one period is 20833.33 × 16384 ≈ 341,333,333 ticks, about
	// 0.34 seconds.
	const Float64 ticksPerPeriod = gDevice_HostTicksPerFrame * kDevice_ZeroTimeStampPeriod;
	// At most one period per call.
	const UInt64 nextPeriodStart =
		gDevice_AnchorHostTime + UInt64(Float64(gDevice_NumberTimeStamps + 1) * ticksPerPeriod);
	// Advances at most one period per call, so after a long gap between calls the count catches up
	// one period per call.
	if (nextPeriodStart <= now)
		++gDevice_NumberTimeStamps;
	if (outSampleTime)
		*outSampleTime = Float64(gDevice_NumberTimeStamps * kDevice_ZeroTimeStampPeriod);
	if (outHostTime)
		*outHostTime = gDevice_AnchorHostTime + UInt64(Float64(gDevice_NumberTimeStamps) * ticksPerPeriod);
	if (outSeed)
		*outSeed = 1;
	return kAudioHardwareNoError;
}

OSStatus NullAudio_WillDoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32,
				     UInt32 operationID, Boolean *outWillDo, Boolean *outWillDoInPlace)
{
	if (!isOurDevice(driver, deviceID))
		return kAudioHardwareBadObjectError;
	// Only input reads and output mix writes are taken, and both work in place on the main buffer.
	const bool willDo = operationID == kAudioServerPlugInIOOperationReadInput ||
			    operationID == kAudioServerPlugInIOOperationWriteMix;
	if (outWillDo)
		*outWillDo = willDo;
	if (outWillDoInPlace)
		*outWillDoInPlace = true;
	return kAudioHardwareNoError;
}

OSStatus NullAudio_BeginIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32, UInt32,
				    UInt32, const AudioServerPlugInIOCycleInfo *)
{
	if (!isOurDevice(driver, deviceID))
		return kAudioHardwareBadObjectError;
	return kAudioHardwareNoError;
}

OSStatus NullAudio_DoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, AudioObjectID streamID,
				 UInt32, UInt32 operationID, UInt32 ioBufferFrameSize,
				 const AudioServerPlugInIOCycleInfo *, void *ioMainBuffer, void *)
{
	if (!isOurDevice(driver, deviceID))
		return kAudioHardwareBadObjectError;
	if (streamID != kObjectID_Stream_Input && streamID != kObjectID_Stream_Output)
		return kAudioHardwareBadObjectError;
	// Output writes return success without touching the buffer; only an input read with a buffer
	// goes on.
	if (operationID != kAudioServerPlugInIOOperationReadInput || !ioMainBuffer)
		return kAudioHardwareNoError; // mixed output is dropped

	// Announce the call before looking at the provider, so StopIO waits for
	// it before deleting the provider; no lock on the real-time thread.
	gDevice_IOCallsInFlight.fetch_add(1);
	// The byte count is frames times 4, for example 512 frames give 2048 bytes.
	if (AudioProvider *provider = gQuenClient.load())
		provider->PopData(static_cast<uint8_t *>(ioMainBuffer), int64_t(ioBufferFrameSize) * kBytesPerFrame);
	else
		std::memset(ioMainBuffer, 0, size_t(ioBufferFrameSize) * kBytesPerFrame);
	// Decremented only after the provider is no longer used, which is what unpublishProvider waits
	// for.
	gDevice_IOCallsInFlight.fetch_sub(1);
	return kAudioHardwareNoError;
}

OSStatus NullAudio_EndIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32, UInt32,
				  UInt32, const AudioServerPlugInIOCycleInfo *)
{
	if (!isOurDevice(driver, deviceID))
		return kAudioHardwareBadObjectError;
	return kAudioHardwareNoError;
}
