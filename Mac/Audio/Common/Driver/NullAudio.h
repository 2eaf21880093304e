/*
 * Declares the driver's factory and its entry points, which PlugInEntry.cpp places in the
 * interface table the host calls through. The life-cycle, reference and device calls are defined
 * in PlugInEntry.cpp, the property calls in PropertyDispatch.cpp and the I/O calls in IOCycle.cpp.
 * Every entry point, apart from the factory, checks its driver argument against
 * gAudioServerPlugInDriverRef before anything else.
 */
#pragma once

// The driver's entry points, in the order of its interface table.

#include <AudioServer/AudioServerPlugIn.h>

// The bundle's factory, exported with C linkage.
extern "C" __attribute__((visibility("default"))) void *NullAudio_Create(CFAllocatorRef allocator,
									   CFUUIDRef requestedTypeUUID);

// Succeeds only for IUnknown or the driver interface UUID, handing out the shared driver reference
// and adding one reference; any other UUID gives E_NOINTERFACE.
HRESULT NullAudio_QueryInterface(void *driver, REFIID uuid, LPVOID *outInterface);
// The count stops at UINT32_MAX instead of wrapping.
ULONG NullAudio_AddRef(void *driver);
// The count stops at zero, and reaching zero frees nothing.
ULONG NullAudio_Release(void *driver);
// Keeps the host reference and restores the stored box-acquired flag.
OSStatus NullAudio_Initialize(AudioServerPlugInDriverRef driver, AudioServerPlugInHostRef host);
// Always answers unsupported, because the object set is fixed.
OSStatus NullAudio_CreateDevice(AudioServerPlugInDriverRef driver, CFDictionaryRef description,
				const AudioServerPlugInClientInfo *clientInfo, AudioObjectID *outDeviceID);
OSStatus NullAudio_DestroyDevice(AudioServerPlugInDriverRef driver, AudioObjectID deviceID);
// Accepts any client of the device without keeping a record of it.
OSStatus NullAudio_AddDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
				   const AudioServerPlugInClientInfo *clientInfo);
OSStatus NullAudio_RemoveDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
				      const AudioServerPlugInClientInfo *clientInfo);
// changeAction carries the new sample rate, which must be 44100 or 48000.
OSStatus NullAudio_PerformDeviceConfigurationChange(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
						    UInt64 changeAction, void *changeInfo);
OSStatus NullAudio_AbortDeviceConfigurationChange(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
						  UInt64 changeAction, void *changeInfo);
// Reports failures as false, since it has no status to return.
Boolean NullAudio_HasProperty(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientPID,
			      const AudioObjectPropertyAddress *address);
OSStatus NullAudio_IsPropertySettable(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientPID,
				      const AudioObjectPropertyAddress *address, Boolean *outIsSettable);
OSStatus NullAudio_GetPropertyDataSize(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
				       pid_t clientPID, const AudioObjectPropertyAddress *address,
				       UInt32 qualifierDataSize, const void *qualifierData, UInt32 *outDataSize);
// Routed by object ID to the property family that owns the object.
OSStatus NullAudio_GetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientPID,
				   const AudioObjectPropertyAddress *address, UInt32 qualifierDataSize,
				   const void *qualifierData, UInt32 inDataSize, UInt32 *outDataSize,
				   void *outData);
OSStatus NullAudio_SetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientPID,
				   const AudioObjectPropertyAddress *address, UInt32 qualifierDataSize,
				   const void *qualifierData, UInt32 inDataSize, const void *inData);
// Only one I/O session runs at a time, whichever client asks.
OSStatus NullAudio_StartIO(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32 clientID);
OSStatus NullAudio_StopIO(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32 clientID);
// Returns the current period boundary; the seed is always 1.
OSStatus NullAudio_GetZeroTimeStamp(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32 clientID,
				    Float64 *outSampleTime, UInt64 *outHostTime, UInt64 *outSeed);
OSStatus NullAudio_WillDoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32 clientID,
				     UInt32 operationID, Boolean *outWillDo, Boolean *outWillDoInPlace);
OSStatus NullAudio_BeginIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32 clientID,
				    UInt32 operationID, UInt32 ioBufferFrameSize,
				    const AudioServerPlugInIOCycleInfo *ioCycleInfo);
// Only input reads fill the buffer; output writes are discarded.
OSStatus NullAudio_DoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, AudioObjectID streamID,
				 UInt32 clientID, UInt32 operationID, UInt32 ioBufferFrameSize,
				 const AudioServerPlugInIOCycleInfo *ioCycleInfo, void *ioMainBuffer,
				 void *ioSecondaryBuffer);
OSStatus NullAudio_EndIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32 clientID,
				  UInt32 operationID, UInt32 ioBufferFrameSize,
				  const AudioServerPlugInIOCycleInfo *ioCycleInfo);
