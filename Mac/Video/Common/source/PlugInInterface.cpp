/*
 * Presents the plug-in to the camera service through a C function table. PlugInMain hands out
 * PlugInRef for the hardware plug-in type, QueryInterface hands it out again, and each table entry
 * takes one call from the host. InitializeWithObjectID builds the object tree: it stores the
 * shared PlugIn under the host's ID, asks the host to create a device and a stream below it,
 * records their IDs in ObjectStore, then publishes them. Later property, stream start and stop,
 * and buffer queue calls look their target up by ID in that store and forward to it. An unknown ID
 * becomes a bad-object status.
 */
#include "PlugInInterface.h"

#include "Device.h"
#include "Log.h"
#include "ObjectStore.h"
#include "PlugIn.h"
#include "Stream.h"

#include <CoreFoundation/CFRuntime.h>

#include <atomic>
#include <cstring>

namespace {

// Shared by QueryInterface, AddRef and Release. It is atomic so concurrent steps are not lost. Its
// value is only reported back, and nothing here acts when it reaches zero.
std::atomic<int32_t> sRefCount{ 0 };

// Gets the text of a UUID through CFUUIDCreateString and releases the created string before
// returning. The text stays empty when CoreFoundation offers no direct UTF-8 pointer into the
// string.
std::string TextOfUUID(CFUUIDRef uuid)
{
	CFStringRef string = CFUUIDCreateString(kCFAllocatorDefault, uuid);
	std::string text;
	if (const char *characters = CFStringGetCStringPtr(string, kCFStringEncodingUTF8))
		text = characters;
	if (string)
		CFRelease(string);
	return text;
}

std::string Describe(CFTypeRef object)
{
	// Gives "(null)" when the wrapper yields no object, as happens for a null reference.
	const auto *value = kel::cf::Object::from(object);
	return value ? value->describe() : "(null)";
}

const void *Self(CMIOHardwarePlugInRef self)
{
	// Only turns the host's reference into a plain pointer, so fmt prints it as an address.
	return static_cast<const void *>(self);
}

// The value logged for a get or set: the first 32 bits, read only from the
// bytes that are there.
int32_t FirstInt(const void *data, uint32_t size)
{
	// Starts at zero and copies at most four bytes. For example, a size of 2 fills two bytes and
	// leaves the rest zero, a size of 8 copies only four, and null data gives 0.
	int32_t value = 0;
	if (data)
		std::memcpy(&value, data, std::min<uint32_t>(size, sizeof value));
	return value;
}

std::shared_ptr<Stream> StreamWithId(CMIOStreamID stream)
{
	// Returns null both for an unknown ID and for an ID that names the device or the plug-in,
	// since the downcast fails for anything that is not a Stream.
	return std::dynamic_pointer_cast<Stream>(ObjectStore::GetObjectWithId(stream));
}

// Answers only the hardware plug-in interface, matching UUIDs by their text. On a match it counts
// a reference and returns the same table reference that PlugInMain gives.
HRESULT HardwarePlugIn_QueryInterface(void *self, REFIID uuid, LPVOID *interface)
{
	kelvideo::Quen("{} ", __func__);
	if (!interface) {
		kelvideo::Quen("{} Received an empty interface", __func__);
		return E_POINTER;
	}
	*interface = nullptr;

	// The requested bytes become a CFUUID only long enough to read its text, and it is released
	// right after.
	CFUUIDRef requested = CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, uuid);
	const std::string requestedText = TextOfUUID(requested);
	CFRelease(requested);
	if (requestedText == TextOfUUID(kCMIOHardwarePlugInInterfaceID)) {
		++sRefCount;
		*interface = PlugInRef();
		return S_OK;
	}
	kelvideo::Quen("{} ERR Queried for some weird UUID {}", __func__, requestedText);
	(void)self;
	return E_NOINTERFACE;
}

ULONG HardwarePlugIn_AddRef(void *)
{
	// Returns the count after the atomic step. For example, two AddRef calls starting from zero
	// return 1, then 2.
	const int32_t count = ++sRefCount;
	kelvideo::Quen("{} sRefCount now = {}", __func__, count);
	return ULONG(count);
}

ULONG HardwarePlugIn_Release(void *)
{
	// Mirrors AddRef, and the count may go below zero if Release is called more often than AddRef.
	const int32_t count = --sRefCount;
	kelvideo::Quen("{} sRefCount now = {}", __func__, count);
	return ULONG(count);
}

OSStatus HardwarePlugIn_Initialize(CMIOHardwarePlugInRef self)
{
	// Only logs and returns an error status. All setup happens in InitializeWithObjectID.
	kelvideo::Quen("{} ERR self={}", __func__, Self(self));
	return kCMIOHardwareUnspecifiedError;
}

OSStatus HardwarePlugIn_InitializeWithObjectID(CMIOHardwarePlugInRef self, CMIOObjectID objectID)
{
	// The steps run in dependency order. The plug-in is stored first, so property calls on its ID
	// succeed. The device is created under the system object, and the stream under the device's
	// ID, which therefore must already exist. Each object is stored as soon as its ID is known. A
	// failing host call returns its status at once, and objects already stored stay in the store.
	kelvideo::Quen("{} self={}", __func__, Self(self));
	ObjectStore &store = ObjectStore::SharedObjectStore();

	const auto &plugIn = PlugIn::SharedPlugIn();
	plugIn->setObjectId(objectID);
	store.setObject(plugIn, objectID);

	auto device = std::make_shared<Device>();
	CMIOObjectID deviceId = 0;
	OSStatus error = CMIOObjectCreate(PlugInRef(), kCMIOObjectSystemObject, kCMIODeviceClassID, &deviceId);
	if (error != kCMIOHardwareNoError) {
		kelvideo::Quen("CMIOObjectCreate Error {}", error);
		return error;
	}
	device->setObjectId(deviceId);
	device->setPluginId(objectID);
	store.setObject(device, deviceId);

	auto stream = Stream::Create();
	CMIOObjectID streamId = 0;
	error = CMIOObjectCreate(PlugInRef(), deviceId, kCMIOStreamClassID, &streamId);
	if (error != kCMIOHardwareNoError) {
		kelvideo::Quen("CMIOObjectCreate Error {}", error);
		return error;
	}
	stream->setObjectId(streamId);
	store.setObject(stream, streamId);
	// The device learns its stream ID only after the stream is stored under that ID.
	device->setStreamId(streamId);

	// Publishing goes from the outside in: the device is announced to the system object, then the
	// stream to the device. Each call announces one object and removes none, so the removal count
	// is 0 with a null list.
	error = CMIOObjectsPublishedAndDied(PlugInRef(), kCMIOObjectSystemObject, 1, &deviceId, 0, nullptr);
	if (error != kCMIOHardwareNoError) {
		kelvideo::Quen("CMIOObjectsPublishedAndDied plugin/device Error {}", error);
		return error;
	}
	error = CMIOObjectsPublishedAndDied(PlugInRef(), deviceId, 1, &streamId, 0, nullptr);
	if (error != kCMIOHardwareNoError) {
		kelvideo::Quen("CMIOObjectsPublishedAndDied device/stream Error {}", error);
		return error;
	}
	return kCMIOHardwareNoError;
}

OSStatus HardwarePlugIn_Teardown(CMIOHardwarePlugInRef self)
{
	kelvideo::Quen("{} self={}", __func__, Self(self));
	// PlugIn::teardown is empty, so this only logs and reports success.
	PlugIn::SharedPlugIn()->teardown();
	return kCMIOHardwareNoError;
}

void HardwarePlugIn_ObjectShow(CMIOHardwarePlugInRef self, CMIOObjectID)
{
	kelvideo::Quen("{} self={}", __func__, Self(self));
}

Boolean HardwarePlugIn_ObjectHasProperty(CMIOHardwarePlugInRef self, CMIOObjectID objectID,
					 const CMIOObjectPropertyAddress *address)
{
	// This entry returns Boolean rather than a status, so an unknown ID or a null address can only
	// answer false.
	auto object = ObjectStore::GetObjectWithId(objectID);
	if (!object || !address) {
		kelvideo::Quen("{} ERR nil object", __func__);
		return false;
	}
	const bool answer = object->hasPropertyWithAddress(*address);
	kelvideo::Quen("{} {}({}) {} self={} hasProperty={}", __func__, object->className(), objectID,
		       StringFromPropertySelector(address->mSelector), Self(self), int(answer));
	return answer;
}

OSStatus HardwarePlugIn_ObjectIsPropertySettable(CMIOHardwarePlugInRef self, CMIOObjectID objectID,
						 const CMIOObjectPropertyAddress *address, Boolean *isSettable)
{
	// The answer is written only when the host passed an out pointer. Success is reported either
	// way.
	auto object = ObjectStore::GetObjectWithId(objectID);
	if (!object || !address) {
		kelvideo::Quen("{} ERR nil object", __func__);
		return kCMIOHardwareBadObjectError;
	}
	const bool answer = object->isPropertySettableWithAddress(*address);
	if (isSettable)
		*isSettable = answer;
	kelvideo::Quen("{} {}({}) {} self={} settable={}", __func__, object->className(), objectID,
		       StringFromPropertySelector(address->mSelector), Self(self), int(answer));
	return kCMIOHardwareNoError;
}

OSStatus HardwarePlugIn_ObjectGetPropertyDataSize(CMIOHardwarePlugInRef self, CMIOObjectID objectID,
						  const CMIOObjectPropertyAddress *address, uint32_t qualifierDataSize,
						  const void *qualifierData, uint32_t *dataSize)
{
	// Like the settable query: the size goes out only through a non-null pointer, and an unknown
	// ID gives a bad-object status.
	auto object = ObjectStore::GetObjectWithId(objectID);
	if (!object || !address) {
		kelvideo::Quen("{} ERR nil object", __func__);
		return kCMIOHardwareBadObjectError;
	}
	const uint32_t size = object->getPropertyDataSizeWithAddress(*address, qualifierDataSize, qualifierData);
	if (dataSize)
		*dataSize = size;
	kelvideo::Quen("{} {}({}) {} self={} size={}", __func__, object->className(), objectID,
		       StringFromPropertySelector(address->mSelector), Self(self), size);
	return kCMIOHardwareNoError;
}

OSStatus HardwarePlugIn_ObjectGetPropertyData(CMIOHardwarePlugInRef self, CMIOObjectID objectID,
					      const CMIOObjectPropertyAddress *address, uint32_t qualifierDataSize,
					      const void *qualifierData, uint32_t dataSize, uint32_t *dataUsed,
					      void *data)
{
	auto object = ObjectStore::GetObjectWithId(objectID);
	if (!object || !address) {
		kelvideo::Quen("{} ERR nil object", __func__);
		return kCMIOHardwareBadObjectError;
	}
	// The object always gets a valid place to report the bytes it used, even when the host passed
	// no dataUsed. That count is copied out afterwards, and also when the call fails.
	uint32_t used = 0;
	const OSStatus status = object->getPropertyDataWithAddress(*address, qualifierDataSize, qualifierData,
								   dataSize, &used, data);
	if (dataUsed)
		*dataUsed = used;
	// On a failing status, the log line shows the host's buffer size, not the used count.
	if (status != kCMIOHardwareNoError) {
		kelvideo::Quen("{} {}({}) {} self={} bad size={}", __func__, object->className(), objectID,
			       StringFromPropertySelector(address->mSelector), Self(self), dataSize);
		return status;
	}
	if (IsBridgedTypeForSelector(address->mSelector)) {
		CFTypeRef value = nullptr;
		// The CF reference is read only when exactly one pointer's worth was written. Otherwise
		// the log shows the null value as "(null)".
		if (used == sizeof value)
			std::memcpy(&value, data, sizeof value);
		kelvideo::Quen("{} {}({}) {} self={} data(id)={}", __func__, object->className(), objectID,
			       StringFromPropertySelector(address->mSelector), Self(self), Describe(value));
	} else {
		kelvideo::Quen("{} {}({}) {} self={} data(int)={}", __func__, object->className(), objectID,
			       StringFromPropertySelector(address->mSelector), Self(self), FirstInt(data, used));
	}
	return kCMIOHardwareNoError;
}

OSStatus HardwarePlugIn_ObjectSetPropertyData(CMIOHardwarePlugInRef self, CMIOObjectID objectID,
					      const CMIOObjectPropertyAddress *address, uint32_t qualifierDataSize,
					      const void *qualifierData, uint32_t dataSize, const void *data)
{
	auto object = ObjectStore::GetObjectWithId(objectID);
	if (!object || !address) {
		kelvideo::Quen("{} ERR nil object", __func__);
		return kCMIOHardwareBadObjectError;
	}
	// Logs first, reading at most the host's dataSize bytes, then returns the object's own status
	// unchanged.
	kelvideo::Quen("{} {}({}) {} self={} data(int)={}", __func__, object->className(), objectID,
		       StringFromPropertySelector(address->mSelector), Self(self), FirstInt(data, dataSize));
	return object->setPropertyDataWithAddress(*address, qualifierDataSize, qualifierData, dataSize, data);
}

OSStatus HardwarePlugIn_DeviceSuspend(CMIOHardwarePlugInRef self, CMIODeviceID)
{
	// Suspend and resume are accepted and change nothing.
	kelvideo::Quen("{} self={}", __func__, Self(self));
	return kCMIOHardwareNoError;
}

OSStatus HardwarePlugIn_DeviceResume(CMIOHardwarePlugInRef self, CMIODeviceID)
{
	kelvideo::Quen("{} self={}", __func__, Self(self));
	return kCMIOHardwareNoError;
}

// Starts or stops a stream's frames for the host call named caller.
OSStatus ChangeServing(const char *caller, CMIOHardwarePlugInRef self, CMIODeviceID device, CMIOStreamID stream,
		       void (Stream::*change)())
{
	// Shared by stream start and stop. change is a pointer to a Stream member function, called on
	// the stream found by ID.
	kelvideo::Quen("{} self={} device={} stream={}", caller, Self(self), device, stream);
	auto object = StreamWithId(stream);
	if (!object) {
		kelvideo::Quen("{} ERR nil object", caller);
		return kCMIOHardwareBadObjectError;
	}
	// Nothing may be thrown into the host.
	try {
		(object.get()->*change)();
	} catch (const std::exception &failure) {
		// A std::exception from the stream is logged and reported as an unspecified error. Other
		// thrown types are not caught here.
		kelvideo::Quen("{} ERR {}", caller, failure.what());
		return kCMIOHardwareUnspecifiedError;
	}
	return kCMIOHardwareNoError;
}

OSStatus HardwarePlugIn_DeviceStartStream(CMIOHardwarePlugInRef self, CMIODeviceID device, CMIOStreamID stream)
{
	// Stop differs from start only in the member passed: stopServingFrames instead of
	// startServingFrames.
	return ChangeServing(__func__, self, device, stream, &Stream::startServingFrames);
}

OSStatus HardwarePlugIn_DeviceStopStream(CMIOHardwarePlugInRef self, CMIODeviceID device, CMIOStreamID stream)
{
	return ChangeServing(__func__, self, device, stream, &Stream::stopServingFrames);
}

OSStatus HardwarePlugIn_DeviceProcessAVCCommand(CMIOHardwarePlugInRef self, CMIODeviceID, CMIODeviceAVCCommand *)
{
	// AVC and RS422 commands are accepted and ignored.
	kelvideo::Quen("{} self={}", __func__, Self(self));
	return kCMIOHardwareNoError;
}

OSStatus HardwarePlugIn_DeviceProcessRS422Command(CMIOHardwarePlugInRef self, CMIODeviceID, CMIODeviceRS422Command *)
{
	kelvideo::Quen("{} self={}", __func__, Self(self));
	return kCMIOHardwareNoError;
}

OSStatus HardwarePlugIn_StreamCopyBufferQueue(CMIOHardwarePlugInRef self, CMIOStreamID streamID,
					      CMIODeviceStreamQueueAlteredProc queueAlteredProc,
					      void *queueAlteredRefCon, CMSimpleQueueRef *queue)
{
	// An unknown stream or a null out pointer gives a bad-object status with no log line.
	// Otherwise the stream makes the queue and receives the host's queue-altered callback together
	// with its refcon.
	auto stream = StreamWithId(streamID);
	if (!stream || !queue)
		return kCMIOHardwareBadObjectError;
	*queue = stream->copyBufferQueueWithAlteredProc(queueAlteredProc, queueAlteredRefCon);
	kelvideo::Quen("{} {} (id={}) self={} queue={}", __func__, stream->className(), streamID, Self(self),
		       static_cast<const void *>(*queue));
	return kCMIOHardwareNoError;
}

OSStatus HardwarePlugIn_StreamDeckPlay(CMIOHardwarePlugInRef self, CMIOStreamID)
{
	kelvideo::Quen("{} self={}", __func__, Self(self));
	// Each deck command is refused with an illegal-operation status.
	return kCMIOHardwareIllegalOperationError;
}

OSStatus HardwarePlugIn_StreamDeckStop(CMIOHardwarePlugInRef self, CMIOStreamID)
{
	kelvideo::Quen("{} self={}", __func__, Self(self));
	return kCMIOHardwareIllegalOperationError;
}

OSStatus HardwarePlugIn_StreamDeckJog(CMIOHardwarePlugInRef self, CMIOStreamID, int32_t)
{
	kelvideo::Quen("{} self={}", __func__, Self(self));
	return kCMIOHardwareIllegalOperationError;
}

OSStatus HardwarePlugIn_StreamDeckCueTo(CMIOHardwarePlugInRef self, CMIOStreamID, double, Boolean)
{
	kelvideo::Quen("{} self={}", __func__, Self(self));
	return kCMIOHardwareIllegalOperationError;
}

// The initializer is positional, so the entries must follow the field order of
// CMIOHardwarePlugInInterface. The first, reserved field stays null.
CMIOHardwarePlugInInterface gInterface = {
	nullptr,
	HardwarePlugIn_QueryInterface,
	HardwarePlugIn_AddRef,
	HardwarePlugIn_Release,
	HardwarePlugIn_Initialize,
	HardwarePlugIn_InitializeWithObjectID,
	HardwarePlugIn_Teardown,
	HardwarePlugIn_ObjectShow,
	HardwarePlugIn_ObjectHasProperty,
	HardwarePlugIn_ObjectIsPropertySettable,
	HardwarePlugIn_ObjectGetPropertyDataSize,
	HardwarePlugIn_ObjectGetPropertyData,
	HardwarePlugIn_ObjectSetPropertyData,
	HardwarePlugIn_DeviceSuspend,
	HardwarePlugIn_DeviceResume,
	HardwarePlugIn_DeviceStartStream,
	HardwarePlugIn_DeviceStopStream,
	HardwarePlugIn_DeviceProcessAVCCommand,
	HardwarePlugIn_DeviceProcessRS422Command,
	HardwarePlugIn_StreamCopyBufferQueue,
	HardwarePlugIn_StreamDeckPlay,
	HardwarePlugIn_StreamDeckStop,
	HardwarePlugIn_StreamDeckJog,
	HardwarePlugIn_StreamDeckCueTo,
};

// PlugInRef hands out this variable's address, so it must have static storage. The host reaches a
// function by going through both pointers.
CMIOHardwarePlugInInterface *gInterfacePtr = &gInterface;

} // namespace

CMIOHardwarePlugInRef PlugInRef()
{
	return &gInterfacePtr;
}

extern "C" void *PlugInMain(CFAllocatorRef, CFUUIDRef requestedTypeUUID)
{
	kelvideo::Quen("{} ", "PlugInMain");
	// Any requested type other than the hardware plug-in type gets null.
	if (!CFEqual(requestedTypeUUID, kCMIOHardwarePlugInTypeID))
		return nullptr;
	return PlugInRef();
}
