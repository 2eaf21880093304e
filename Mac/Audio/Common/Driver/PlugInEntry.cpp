/*
 * Builds the static interface table the host calls through and handles the plug-in's life cycle:
 * the factory, COM-style reference counting, initialization and the device-level calls.
 * gAudioServerPlugInDriverRef points to a pointer to the table, and every entry point compares its
 * driver argument with it. Nothing is allocated, so the reference count only moves a number under
 * gPlugIn_StateMutex. Initialize must run before I/O so that ticks per frame are set, and the
 * state mutex is always taken before the I/O mutex.
 */
#include "NullAudio.h"

#include "DeferredCall.h"
#include "DriverLog.h"
#include "DriverState.h"

using kelaudio::kEnterLine;
using kelaudio::kLogTrace;

// The first slot stays null, and the functions follow in the order the header lists them.
AudioServerPlugInDriverInterface gAudioServerPlugInDriverInterface = {
	nullptr,
	NullAudio_QueryInterface,
	NullAudio_AddRef,
	NullAudio_Release,
	NullAudio_Initialize,
	NullAudio_CreateDevice,
	NullAudio_DestroyDevice,
	NullAudio_AddDeviceClient,
	NullAudio_RemoveDeviceClient,
	NullAudio_PerformDeviceConfigurationChange,
	NullAudio_AbortDeviceConfigurationChange,
	NullAudio_HasProperty,
	NullAudio_IsPropertySettable,
	NullAudio_GetPropertyDataSize,
	NullAudio_GetPropertyData,
	NullAudio_SetPropertyData,
	NullAudio_StartIO,
	NullAudio_StopIO,
	NullAudio_GetZeroTimeStamp,
	NullAudio_WillDoIOOperation,
	NullAudio_BeginIOOperation,
	NullAudio_DoIOOperation,
	NullAudio_EndIOOperation,
};
AudioServerPlugInDriverInterface *gAudioServerPlugInDriverInterfacePtr = &gAudioServerPlugInDriverInterface;
// The driver reference is the address of the table pointer, so it points to the table through two
// levels, and the same value is handed out on every call.
AudioServerPlugInDriverRef gAudioServerPlugInDriverRef = &gAudioServerPlugInDriverInterfacePtr;

void *NullAudio_Create(CFAllocatorRef, CFUUIDRef requestedTypeUUID)
{
	KEL_AUDIO_LOG(kLogTrace, kEnterLine);
	try {
		// Only the AudioServer plug-in type gets the driver; a null or different UUID gets null.
		if (requestedTypeUUID && CFEqual(requestedTypeUUID, kAudioServerPlugInTypeUUID))
			return gAudioServerPlugInDriverRef;
	} catch (...) {
	}
	return nullptr;
}

HRESULT NullAudio_QueryInterface(void *driver, REFIID uuid, LPVOID *outInterface)
{
	if (!isOurDriver(driver))
		return kAudioHardwareBadObjectError;
	if (!outInterface)
		return kAudioHardwareIllegalOperationError;

	CFUUIDRef requested = nullptr;
	try {
		// The created UUID object is owned here and released at the end of the function, whatever
		// the answer.
		requested = CFUUIDCreateFromUUIDBytes(nullptr, uuid);
	} catch (...) {
	}
	if (!requested)
		return kAudioHardwareIllegalOperationError;
	HRESULT result = E_NOINTERFACE;
	bool known = false;
	try {
		// Either interface is answered with the same reference.
		known = CFEqual(requested, IUnknownUUID) || CFEqual(requested, kAudioServerPlugInDriverInterfaceUUID);
	} catch (...) {
	}
	if (known) {
		std::lock_guard lock(gPlugIn_StateMutex);
		// Each successful query counts as a reference, as AddRef would.
		++gPlugIn_RefCount;
		*outInterface = gAudioServerPlugInDriverRef;
		result = S_OK;
	}
	CFRelease(requested);
	return result;
}

ULONG NullAudio_AddRef(void *driver)
{
	if (!isOurDriver(driver))
		return 0;
	std::lock_guard lock(gPlugIn_StateMutex);
	if (gPlugIn_RefCount < UINT32_MAX)
		++gPlugIn_RefCount;
	return gPlugIn_RefCount;
}

ULONG NullAudio_Release(void *driver)
{
	if (!isOurDriver(driver))
		return 0;
	std::lock_guard lock(gPlugIn_StateMutex);
	// Release never frees anything, so the count reaching zero has no effect.
	if (gPlugIn_RefCount > 0)
		--gPlugIn_RefCount;
	// The driver's objects live as long as the process.
	return gPlugIn_RefCount;
}

namespace {

// Keeps the host and restores what it stored for the driver.
OSStatus initialize(AudioServerPlugInHostRef host)
{
	std::lock_guard lock(gPlugIn_StateMutex);
	gPlugIn_Host = host;

	// The acquired flag is the one value kept across loads.
	CFPropertyListRef stored = nullptr;
	// If the host or its storage call is missing, nothing is read and the flag keeps its default
	// of true.
	if (host && host->CopyFromStorage)
		host->CopyFromStorage(host, CFSTR("box acquired"), &stored);
	if (stored) {
		// A stored boolean is used as it is, and a stored number counts as acquired when it is
		// nonzero; any other type leaves the flag unchanged.
		if (CFGetTypeID(stored) == CFBooleanGetTypeID()) {
			gBox_Acquired = CFBooleanGetValue(static_cast<CFBooleanRef>(stored));
		} else if (CFGetTypeID(stored) == CFNumberGetTypeID()) {
			SInt32 value = 0;
			CFNumberGetValue(static_cast<CFNumberRef>(stored), kCFNumberSInt32Type, &value);
			gBox_Acquired = value != 0;
		}
		// CopyFromStorage hands over ownership, so the value is released once it has been read.
		CFRelease(stored);
	}

	// Only the first initialization sets the name; a later one keeps the name already there.
	if (!gBox_Name)
		gBox_Name = CFSTR("Null Box");
	// Sets the tick rate before any I/O can start, taking the I/O mutex while the state mutex is
	// held.
	setHostTicksPerFrame(gDevice_SampleRate);
	return kAudioHardwareNoError;
}

} // namespace

OSStatus NullAudio_Initialize(AudioServerPlugInDriverRef driver, AudioServerPlugInHostRef host)
{
	if (!isOurDriver(driver))
		return kAudioHardwareBadObjectError;
	try {
		return initialize(host);
	} catch (...) {
		return kAudioHardwareUnspecifiedError;
	}
}

OSStatus NullAudio_CreateDevice(AudioServerPlugInDriverRef driver, CFDictionaryRef,
				const AudioServerPlugInClientInfo *, AudioObjectID *)
{
	if (!isOurDriver(driver))
		return kAudioHardwareBadObjectError;
	// Objects are fixed, so devices cannot be created or destroyed.
	return kAudioHardwareUnsupportedOperationError;
}

OSStatus NullAudio_DestroyDevice(AudioServerPlugInDriverRef driver, AudioObjectID)
{
	if (!isOurDriver(driver))
		return kAudioHardwareBadObjectError;
	return kAudioHardwareUnsupportedOperationError;
}

OSStatus NullAudio_AddDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
				   const AudioServerPlugInClientInfo *)
{
	if (!isOurDriver(driver) || deviceID != kObjectID_Device)
		return kAudioHardwareBadObjectError;
	// No per-client state exists, so adding or removing a client is only checked.
	return kAudioHardwareNoError;
}

OSStatus NullAudio_RemoveDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
				      const AudioServerPlugInClientInfo *)
{
	if (!isOurDriver(driver) || deviceID != kObjectID_Device)
		return kAudioHardwareBadObjectError;
	return kAudioHardwareNoError;
}

OSStatus NullAudio_PerformDeviceConfigurationChange(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
						    UInt64 changeAction, void *)
{
	if (!isOurDriver(driver) || deviceID != kObjectID_Device)
		return kAudioHardwareBadObjectError;
	// For 44100, the rate becomes 44100.0 and ticks per frame become 1e9 / 44100 ≈ 22675.74 with a
	// 1/1 timebase; any other value is rejected with a bad-object error.
	if (changeAction != 44100 && changeAction != 48000)
		return kAudioHardwareBadObjectError;
	std::lock_guard lock(gPlugIn_StateMutex);
	gDevice_SampleRate = Float64(changeAction);
	setHostTicksPerFrame(gDevice_SampleRate);
	return kAudioHardwareNoError;
}

OSStatus NullAudio_AbortDeviceConfigurationChange(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
						  UInt64, void *)
{
	if (!isOurDriver(driver) || deviceID != kObjectID_Device)
		return kAudioHardwareBadObjectError;
	// Perform applies the change at once, so there is nothing to undo.
	return kAudioHardwareNoError;
}
