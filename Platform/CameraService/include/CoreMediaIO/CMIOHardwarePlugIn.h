#pragma once

// Our own stand-in for the camera service's plug-in interface: the table of
// entry points a camera plug-in hands to the service, the identifiers and
// four-character codes it answers, and the calls through which a plug-in
// creates and publishes its objects, times its stream and builds sample
// buffers.

#include <CoreFoundation/CoreFoundation.h>
#include <CoreMedia/CoreMedia.h>
#include <CoreVideo/CoreVideo.h>

CF_EXTERN_C_BEGIN

// The component-object conventions of plug-in factories.
typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef void *LPVOID;
typedef CFUUIDBytes REFIID;

#define S_OK ((HRESULT)0)
#define E_NOINTERFACE ((HRESULT)0x80000004)
#define E_POINTER ((HRESULT)0x80000005)

#define IUnknownUUID \
	CFUUIDGetConstantUUIDWithBytes(NULL, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, \
				       0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

// The camera service's plug-in type and plug-in interface.
#define kCMIOHardwarePlugInTypeID \
	CFUUIDGetConstantUUIDWithBytes(NULL, 0x30, 0x01, 0x0C, 0x1C, 0x93, 0xBF, 0x11, 0xD8, \
				       0x8B, 0x5B, 0x00, 0x0A, 0x95, 0xAF, 0x9C, 0x6A)
#define kCMIOHardwarePlugInInterfaceID \
	CFUUIDGetConstantUUIDWithBytes(NULL, 0xB8, 0x9D, 0xFA, 0xBA, 0x93, 0xBF, 0x11, 0xD8, \
				       0x8E, 0xA6, 0x00, 0x0A, 0x95, 0xAF, 0x9C, 0x6A)

typedef uint32_t CMIOObjectID;
typedef CMIOObjectID CMIODeviceID;
typedef CMIOObjectID CMIOStreamID;
typedef uint32_t CMIOClassID;
typedef uint32_t CMIOObjectPropertySelector;
typedef uint32_t CMIOObjectPropertyScope;
typedef uint32_t CMIOObjectPropertyElement;

typedef struct {
	CMIOObjectPropertySelector mSelector;
	CMIOObjectPropertyScope mScope;
	CMIOObjectPropertyElement mElement;
} CMIOObjectPropertyAddress;

enum {
	kCMIOObjectUnknown = 0,
	kCMIOObjectSystemObject = 1,
};

enum {
	kCMIOObjectPropertyScopeGlobal = 0x676C6F62,	// 'glob'
	kCMIOObjectPropertyElementMaster = 0,
};

// Status codes, four-character codes read as big-endian numbers.
enum {
	kCMIOHardwareNoError = 0,
	kCMIOHardwareNotRunningError = 0x73746f70,		// 'stop'
	kCMIOHardwareUnspecifiedError = 0x77686174,		// 'what'
	kCMIOHardwareUnknownPropertyError = 0x77686f3f,		// 'who?'
	kCMIOHardwareBadPropertySizeError = 0x2173697a,		// '!siz'
	kCMIOHardwareIllegalOperationError = 0x6e6f7065,	// 'nope'
	kCMIOHardwareBadObjectError = 0x216f626a,		// '!obj'
	kCMIOHardwareBadDeviceError = 0x21646576,		// '!dev'
	kCMIOHardwareBadStreamError = 0x21737472,		// '!str'
};

// Classes of the objects a plug-in creates.
enum {
	kCMIOObjectClassID = 0x616f626a,	// 'aobj'
	kCMIOPlugInClassID = 0x61706c67,	// 'aplg'
	kCMIODeviceClassID = 0x61646576,	// 'adev'
	kCMIOStreamClassID = 0x61737472,	// 'astr'
};

// Property selectors used by the plug-ins and the stand-in host.
enum {
	kCMIOObjectPropertyName = 0x6c6e616d,				// 'lnam'
	kCMIOObjectPropertyManufacturer = 0x6c6d616b,			// 'lmak'
	kCMIOObjectPropertyElementName = 0x6c63686e,			// 'lchn'
	kCMIOObjectPropertyElementCategoryName = 0x6c63636e,		// 'lccn'
	kCMIOObjectPropertyElementNumberName = 0x6c636e6e,		// 'lcnn'

	kCMIODevicePropertyPlugIn = 0x706c7567,				// 'plug'
	kCMIODevicePropertyDeviceUID = 0x75696420,			// 'uid '
	kCMIODevicePropertyModelUID = 0x6d756964,			// 'muid'
	kCMIODevicePropertyTransportType = 0x7472616e,			// 'tran'
	kCMIODevicePropertyDeviceIsAlive = 0x6c69766e,			// 'livn'
	kCMIODevicePropertyDeviceHasChanged = 0x64696666,		// 'diff'
	kCMIODevicePropertyDeviceIsRunning = 0x676f696e,		// 'goin'
	kCMIODevicePropertyDeviceIsRunningSomewhere = 0x676f6e65,	// 'gone'
	kCMIODevicePropertyDeviceCanBeDefaultDevice = 0x64666c74,	// 'dflt'
	kCMIODevicePropertyHogMode = 0x6f696e6b,			// 'oink'
	kCMIODevicePropertyLatency = 0x6c746e63,			// 'ltnc'
	kCMIODevicePropertyStreams = 0x73746d23,			// 'stm#'
	kCMIODevicePropertyStreamConfiguration = 0x736c6179,		// 'slay'
	kCMIODevicePropertyExcludeNonDALAccess = 0x69786e61,		// 'ixna'
	kCMIODevicePropertyCanProcessAVCCommand = 0x706d6163,		// 'pmac'
	kCMIODevicePropertyCanProcessRS422Command = 0x72343232,		// 'r422'
	kCMIODevicePropertyLinkedCoreAudioDeviceUID = 0x706c7564,	// 'plud'
	kCMIODevicePropertyDeviceMaster = 0x706d6e68,			// 'pmnh'

	kCMIOStreamPropertyDirection = 0x73646972,			// 'sdir'
	kCMIOStreamPropertyTerminalType = 0x7465726d,			// 'term'
	kCMIOStreamPropertyStartingChannel = 0x7363686e,		// 'schn'
	kCMIOStreamPropertyLatency = 0x6c746e63,			// 'ltnc'
	kCMIOStreamPropertyFormatDescription = 0x70667420,		// 'pft '
	kCMIOStreamPropertyFormatDescriptions = 0x70667461,		// 'pfta'
	kCMIOStreamPropertyFrameRate = 0x6e667274,			// 'nfrt'
	kCMIOStreamPropertyMinimumFrameRate = 0x6d667274,		// 'mfrt'
	kCMIOStreamPropertyFrameRates = 0x6e667223,			// 'nfr#'
	kCMIOStreamPropertyFrameRateRanges = 0x66727267,		// 'frrg'
	kCMIOStreamPropertyClock = 0x706d636c,				// 'pmcl'
	kCMIOStreamPropertyOutputBuffersNeededForThrottledPlayback = 0x6d696666,	// 'miff'
	kCMIOStreamPropertyInitialPresentationTimeStampForLinkedAndSyncedAudio = 0x69706c73,	// 'ipls'
};

enum {
	kIOAudioDeviceTransportTypeBuiltIn = 0x626c746e,	// 'bltn'
};

typedef struct {
	double mMinimum;
	double mMaximum;
} AudioValueRange;

typedef struct CMIODeviceAVCCommand CMIODeviceAVCCommand;
typedef struct CMIODeviceRS422Command CMIODeviceRS422Command;

// Called by a plug-in whenever it put a buffer into (or took one from) a
// stream's queue.
typedef void (*CMIODeviceStreamQueueAlteredProc)(CMIOStreamID streamID, void *token, void *refCon);

typedef struct CMIOHardwarePlugInInterface CMIOHardwarePlugInInterface;
typedef CMIOHardwarePlugInInterface **CMIOHardwarePlugInRef;

// The table of entry points, in the service's order. The first four slots
// are those of every plug-in interface (reserved, QueryInterface, AddRef,
// Release).
struct CMIOHardwarePlugInInterface {
	void *_reserved;
	HRESULT (*QueryInterface)(void *self, REFIID uuid, LPVOID *interface);
	ULONG (*AddRef)(void *self);
	ULONG (*Release)(void *self);

	OSStatus (*Initialize)(CMIOHardwarePlugInRef self);
	OSStatus (*InitializeWithObjectID)(CMIOHardwarePlugInRef self, CMIOObjectID objectID);
	OSStatus (*Teardown)(CMIOHardwarePlugInRef self);

	void (*ObjectShow)(CMIOHardwarePlugInRef self, CMIOObjectID objectID);
	Boolean (*ObjectHasProperty)(CMIOHardwarePlugInRef self, CMIOObjectID objectID,
				     const CMIOObjectPropertyAddress *address);
	OSStatus (*ObjectIsPropertySettable)(CMIOHardwarePlugInRef self, CMIOObjectID objectID,
					     const CMIOObjectPropertyAddress *address, Boolean *isSettable);
	OSStatus (*ObjectGetPropertyDataSize)(CMIOHardwarePlugInRef self, CMIOObjectID objectID,
					      const CMIOObjectPropertyAddress *address, uint32_t qualifierDataSize,
					      const void *qualifierData, uint32_t *dataSize);
	OSStatus (*ObjectGetPropertyData)(CMIOHardwarePlugInRef self, CMIOObjectID objectID,
					  const CMIOObjectPropertyAddress *address, uint32_t qualifierDataSize,
					  const void *qualifierData, uint32_t dataSize, uint32_t *dataUsed,
					  void *data);
	OSStatus (*ObjectSetPropertyData)(CMIOHardwarePlugInRef self, CMIOObjectID objectID,
					  const CMIOObjectPropertyAddress *address, uint32_t qualifierDataSize,
					  const void *qualifierData, uint32_t dataSize, const void *data);

	OSStatus (*DeviceSuspend)(CMIOHardwarePlugInRef self, CMIODeviceID device);
	OSStatus (*DeviceResume)(CMIOHardwarePlugInRef self, CMIODeviceID device);
	OSStatus (*DeviceStartStream)(CMIOHardwarePlugInRef self, CMIODeviceID device, CMIOStreamID stream);
	OSStatus (*DeviceStopStream)(CMIOHardwarePlugInRef self, CMIODeviceID device, CMIOStreamID stream);
	OSStatus (*DeviceProcessAVCCommand)(CMIOHardwarePlugInRef self, CMIODeviceID device,
					    CMIODeviceAVCCommand *ioAVCCommand);
	OSStatus (*DeviceProcessRS422Command)(CMIOHardwarePlugInRef self, CMIODeviceID device,
					      CMIODeviceRS422Command *ioRS422Command);

	OSStatus (*StreamCopyBufferQueue)(CMIOHardwarePlugInRef self, CMIOStreamID stream,
					  CMIODeviceStreamQueueAlteredProc queueAlteredProc, void *queueAlteredRefCon,
					  CMSimpleQueueRef *queue);
	OSStatus (*StreamDeckPlay)(CMIOHardwarePlugInRef self, CMIOStreamID stream);
	OSStatus (*StreamDeckStop)(CMIOHardwarePlugInRef self, CMIOStreamID stream);
	OSStatus (*StreamDeckJog)(CMIOHardwarePlugInRef self, CMIOStreamID stream, int32_t speed);
	OSStatus (*StreamDeckCueTo)(CMIOHardwarePlugInRef self, CMIOStreamID stream, double frameNumber,
				    Boolean playOnCue);
};

// Asks the service for a new object of a class, owned by another object.
CF_EXPORT OSStatus CMIOObjectCreate(CMIOHardwarePlugInRef owningPlugIn, CMIOObjectID owner, CMIOClassID classID,
				    CMIOObjectID *objectID);
// Tells the service which created objects are now in use and which are gone.
CF_EXPORT OSStatus CMIOObjectsPublishedAndDied(CMIOHardwarePlugInRef owningPlugIn, CMIOObjectID owner,
					       uint32_t numberPublishedCMIOObjects,
					       const CMIOObjectID *publishedCMIOObjects,
					       uint32_t numberDeadCMIOObjects, const CMIOObjectID *deadCMIOObjects);

// The clock of a stream: the plug-in posts one timing event per frame.
typedef CFTypeRef CMIOStreamClockRef;

CF_EXPORT OSStatus CMIOStreamClockCreate(CFAllocatorRef allocator, CFStringRef clockName,
					 const void *sourceIdentifier, CMTime getTimeCallMinimumInterval,
					 uint32_t numberOfEventsForRateSmoothing,
					 uint32_t numberOfAveragesForRateSmoothing, CFTypeRef *clock);
CF_EXPORT OSStatus CMIOStreamClockPostTimingEvent(CMTime eventTime, uint64_t hostTime, Boolean resynchronize,
						  CFTypeRef clock);

enum {
	kCMIOSampleBufferNoDiscontinuities = 0,
};

// A sample buffer for an image buffer, with its timing, the stream's
// sequence number and discontinuity flags. The new buffer holds its own
// references to the image buffer and the description.
CF_EXPORT OSStatus CMIOSampleBufferCreateForImageBuffer(CFAllocatorRef allocator, CVImageBufferRef imageBuffer,
							CMFormatDescriptionRef formatDescription,
							const CMSampleTimingInfo *sampleTimingInfo,
							uint64_t sequenceNumber, uint32_t discontinuityFlags,
							CMSampleBufferRef *sampleBufferOut);
CF_EXPORT uint64_t CMIOSampleBufferGetSequenceNumber(CMSampleBufferRef buffer);
CF_EXPORT uint32_t CMIOSampleBufferGetDiscontinuityFlags(CMSampleBufferRef buffer);

CF_EXTERN_C_END
