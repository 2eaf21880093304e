#pragma once

// The interface between the audio server and a driver plug-in: the factory's
// type, the driver's table of entry points (in slot order), the host's table
// of services, and the records passed along with them.

#include <AudioServer/AudioHardware.h>
#include <AudioServer/AudioTypes.h>

#include <CoreFoundation/CoreFoundation.h>

// Plug-in object model: an interface is a pointer to a pointer to a table
// whose first slots are QueryInterface, AddRef and Release.
typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef void *LPVOID;
typedef CFUUIDBytes REFIID;

enum : HRESULT {
	S_OK = 0,
	E_NOINTERFACE = HRESULT(0x80000004),
};

// Type of the plug-in that a factory is asked for.
#define kAudioServerPlugInTypeUUID                                                              \
	CFUUIDGetConstantUUIDWithBytes(NULL, 0x44, 0x3A, 0xBA, 0xB8, 0xE7, 0xB3, 0x49, 0x1A, 0xB9, \
				       0x85, 0xBE, 0xB9, 0x18, 0x70, 0x30, 0xDB)
// The driver interface.
#define kAudioServerPlugInDriverInterfaceUUID                                                   \
	CFUUIDGetConstantUUIDWithBytes(NULL, 0xEE, 0xA5, 0x77, 0x3D, 0xCC, 0x43, 0x49, 0xF1, 0x8E, \
				       0x00, 0x8F, 0x96, 0xE7, 0xD2, 0x3B, 0x17)
// The base interface every plug-in object answers.
#define IUnknownUUID                                                                            \
	CFUUIDGetConstantUUIDWithBytes(NULL, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, \
				       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

// I/O operations of one cycle.
enum : UInt32 {
	kAudioServerPlugInIOOperationThread = AudioFourCC("thrd"),
	kAudioServerPlugInIOOperationCycle = AudioFourCC("cycl"),
	kAudioServerPlugInIOOperationReadInput = AudioFourCC("read"),
	kAudioServerPlugInIOOperationConvertInput = AudioFourCC("cinp"),
	kAudioServerPlugInIOOperationProcessInput = AudioFourCC("pinp"),
	kAudioServerPlugInIOOperationProcessOutput = AudioFourCC("pout"),
	kAudioServerPlugInIOOperationMixOutput = AudioFourCC("mixo"),
	kAudioServerPlugInIOOperationProcessMix = AudioFourCC("pmix"),
	kAudioServerPlugInIOOperationConvertMix = AudioFourCC("cmix"),
	kAudioServerPlugInIOOperationWriteMix = AudioFourCC("rite"),
};

// A client of a device (a process doing I/O on it).
typedef struct AudioServerPlugInClientInfo {
	UInt32 mClientID;
	pid_t mProcessID;
	Boolean mIsNativeEndian;
	CFStringRef mBundleID;
} AudioServerPlugInClientInfo;

// What the audio server knows about the current I/O cycle.
typedef struct AudioServerPlugInIOCycleInfo {
	UInt64 mIOCycleCounter;
	UInt32 mNominalIOBufferFrameSize;
	AudioTimeStamp mInputTime;
	AudioTimeStamp mOutputTime;
	AudioTimeStamp mCurrentTime;
	Float64 mDeviceHostTicksPerFrame;
} AudioServerPlugInIOCycleInfo;

typedef struct AudioServerPlugInHostInterface AudioServerPlugInHostInterface;
typedef const AudioServerPlugInHostInterface *AudioServerPlugInHostRef;

// Services the audio server offers to a driver. Storage values follow the
// create/copy rule: CopyFromStorage hands the caller a reference.
struct AudioServerPlugInHostInterface {
	OSStatus (*PropertiesChanged)(AudioServerPlugInHostRef host, AudioObjectID objectID,
				      UInt32 numberAddresses, const AudioObjectPropertyAddress *addresses);
	OSStatus (*CopyFromStorage)(AudioServerPlugInHostRef host, CFStringRef key,
				    CFPropertyListRef *outData);
	OSStatus (*WriteToStorage)(AudioServerPlugInHostRef host, CFStringRef key, CFPropertyListRef data);
	OSStatus (*DeleteFromStorage)(AudioServerPlugInHostRef host, CFStringRef key);
	OSStatus (*RequestDeviceConfigurationChange)(AudioServerPlugInHostRef host, AudioObjectID deviceID,
						     UInt64 changeAction, void *changeInfo);
};

typedef struct AudioServerPlugInDriverInterface AudioServerPlugInDriverInterface;
typedef AudioServerPlugInDriverInterface **AudioServerPlugInDriverRef;

// The driver's entry points, in slot order.
struct AudioServerPlugInDriverInterface {
	void *_reserved;
	HRESULT (*QueryInterface)(void *driver, REFIID uuid, LPVOID *outInterface);
	ULONG (*AddRef)(void *driver);
	ULONG (*Release)(void *driver);
	OSStatus (*Initialize)(AudioServerPlugInDriverRef driver, AudioServerPlugInHostRef host);
	OSStatus (*CreateDevice)(AudioServerPlugInDriverRef driver, CFDictionaryRef description,
				 const AudioServerPlugInClientInfo *clientInfo, AudioObjectID *outDeviceID);
	OSStatus (*DestroyDevice)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID);
	OSStatus (*AddDeviceClient)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
				    const AudioServerPlugInClientInfo *clientInfo);
	OSStatus (*RemoveDeviceClient)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
				       const AudioServerPlugInClientInfo *clientInfo);
	OSStatus (*PerformDeviceConfigurationChange)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
						     UInt64 changeAction, void *changeInfo);
	OSStatus (*AbortDeviceConfigurationChange)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
						   UInt64 changeAction, void *changeInfo);
	Boolean (*HasProperty)(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientPID,
			       const AudioObjectPropertyAddress *address);
	OSStatus (*IsPropertySettable)(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientPID,
				       const AudioObjectPropertyAddress *address, Boolean *outIsSettable);
	OSStatus (*GetPropertyDataSize)(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
					pid_t clientPID, const AudioObjectPropertyAddress *address,
					UInt32 qualifierDataSize, const void *qualifierData, UInt32 *outDataSize);
	OSStatus (*GetPropertyData)(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientPID,
				    const AudioObjectPropertyAddress *address, UInt32 qualifierDataSize,
				    const void *qualifierData, UInt32 inDataSize, UInt32 *outDataSize,
				    void *outData);
	OSStatus (*SetPropertyData)(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientPID,
				    const AudioObjectPropertyAddress *address, UInt32 qualifierDataSize,
				    const void *qualifierData, UInt32 inDataSize, const void *inData);
	OSStatus (*StartIO)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32 clientID);
	OSStatus (*StopIO)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32 clientID);
	OSStatus (*GetZeroTimeStamp)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32 clientID,
				     Float64 *outSampleTime, UInt64 *outHostTime, UInt64 *outSeed);
	OSStatus (*WillDoIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32 clientID,
				      UInt32 operationID, Boolean *outWillDo, Boolean *outWillDoInPlace);
	OSStatus (*BeginIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32 clientID,
				     UInt32 operationID, UInt32 ioBufferFrameSize,
				     const AudioServerPlugInIOCycleInfo *ioCycleInfo);
	OSStatus (*DoIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, AudioObjectID streamID,
				  UInt32 clientID, UInt32 operationID, UInt32 ioBufferFrameSize,
				  const AudioServerPlugInIOCycleInfo *ioCycleInfo, void *ioMainBuffer,
				  void *ioSecondaryBuffer);
	OSStatus (*EndIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32 clientID,
				   UInt32 operationID, UInt32 ioBufferFrameSize,
				   const AudioServerPlugInIOCycleInfo *ioCycleInfo);
};

// The factory a driver bundle exports: given the plug-in type, it answers
// the driver reference (an IUnknown-compatible interface), else NULL.
typedef void *(*AudioServerPlugInFactory)(CFAllocatorRef allocator, CFUUIDRef requestedTypeUUID);
