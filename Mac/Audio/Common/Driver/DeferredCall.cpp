/*
 * Hands work to the platform's global queue without letting exceptions escape, and reaches the
 * host's callbacks through the pointer kept in gPlugIn_Host.
 */
#include "DeferredCall.h"

#include "DriverLog.h"

#include <kel/dispatch/Queue.h>

void deferToGlobalQueue(std::chrono::nanoseconds delay, std::function<void()> work) noexcept
{
	try {
		// The queued call catches and logs its own exceptions, since nothing waits on it.
		auto guarded = [work = std::move(work)] {
			try {
				work();
			} catch (...) {
				KEL_AUDIO_LOG(kelaudio::kLogDanger, "deferred call failed");
			}
		};
		// Zero or negative delays go straight to async.
		if (delay.count() > 0)
			kel::dispatch::globalQueue().after(delay, std::move(guarded));
		else
			kel::dispatch::globalQueue().async(std::move(guarded));
	} catch (...) {
		KEL_AUDIO_LOG(kelaudio::kLogDanger, "cannot queue a deferred call");
	}
}

void notifyHost(AudioObjectID objectID, UInt32 count, const AudioObjectPropertyAddress *addresses) noexcept
{
	// The host is kept once by Initialize and lives as long as the process.
	AudioServerPlugInHostRef host;
	{
		std::lock_guard lock(gPlugIn_StateMutex);
		// Copied under the lock; the callback runs after this function releases it.
		host = gPlugIn_Host;
	}
	if (host && host->PropertiesChanged)
		host->PropertiesChanged(host, objectID, count, addresses);
}

void requestSampleRateChange(Float64 sampleRate) noexcept
{
	// The rate travels as the action, truncated: 48000.0 becomes 48000.
	const UInt64 action = UInt64(sampleRate);
	deferToGlobalQueue(std::chrono::nanoseconds(0), [action] {
		AudioServerPlugInHostRef host;
		{
			std::lock_guard lock(gPlugIn_StateMutex);
			host = gPlugIn_Host;
		}
		if (host && host->RequestDeviceConfigurationChange)
			host->RequestDeviceConfigurationChange(host, kObjectID_Device, action, nullptr);
	});
}
