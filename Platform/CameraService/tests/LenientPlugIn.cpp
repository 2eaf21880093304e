// A camera plug-in that answers property requests the lenient way, for the
// tests of the stand-in service: it must notice each fault.
//   'lnam' (8 bytes): a short or missing buffer is answered with success
//   'stm#' (4 bytes): refused with '!siz', but one byte is written first
//   'nfrt' (8 bytes): answered correctly, 30.0

#include <CoreMediaIO/CMIOHardwarePlugIn.h>

#include <cstring>

namespace {

// CMIOHardwarePlugInRef points to a pointer to the table, so the one static table is reached
// through gTablePtr.
CMIOHardwarePlugInInterface gTable{};
CMIOHardwarePlugInInterface *gTablePtr = &gTable;
ULONG gReferences = 0;

CMIOHardwarePlugInRef Self()
{
	return &gTablePtr;
}

// Every interface id is answered with the same table, and the count is raised as AddRef does.
HRESULT QueryInterface(void *, REFIID, LPVOID *interface)
{
	++gReferences;
	*interface = Self();
	return S_OK;
}

ULONG AddRef(void *)
{
	return ++gReferences;
}

ULONG Release(void *)
{
	return --gReferences;
}

// Creates one device under the system object and one stream under it, then publishes each to its
// owner. It stops at the first failing status and returns that status.
OSStatus InitializeWithObjectID(CMIOHardwarePlugInRef self, CMIOObjectID)
{
	CMIOObjectID device = 0;
	CMIOObjectID stream = 0;
	OSStatus status = CMIOObjectCreate(self, kCMIOObjectSystemObject, kCMIODeviceClassID, &device);
	if (!status)
		status = CMIOObjectCreate(self, device, kCMIOStreamClassID, &stream);
	if (!status)
		status = CMIOObjectsPublishedAndDied(self, kCMIOObjectSystemObject, 1, &device, 0, nullptr);
	if (!status)
		status = CMIOObjectsPublishedAndDied(self, device, 1, &stream, 0, nullptr);
	return status;
}

OSStatus Teardown(CMIOHardwarePlugInRef)
{
	return kCMIOHardwareNoError;
}

// Gives 4 for the streams selector and 8 for all others, enough for a CFTypeRef on a 64-bit build
// or a double.
OSStatus GetPropertyDataSize(CMIOHardwarePlugInRef, CMIOObjectID, const CMIOObjectPropertyAddress *address,
			     uint32_t, const void *, uint32_t *size)
{
	*size = address->mSelector == kCMIODevicePropertyStreams ? 4 : 8;
	return kCMIOHardwareNoError;
}

OSStatus GetPropertyData(CMIOHardwarePlugInRef, CMIOObjectID, const CMIOObjectPropertyAddress *address, uint32_t,
			 const void *, uint32_t size, uint32_t *used, void *data)
{
	switch (address->mSelector) {
	case kCMIOObjectPropertyName:
		// A short or missing buffer gets no write but still gets success, which is the lenient
		// answer the host must flag.
		if (data && size >= sizeof(CFTypeRef)) {
			const CFTypeRef name = CFSTR("lenient");
			std::memcpy(data, &name, sizeof name);
			*used = sizeof name;
		}
		return kCMIOHardwareNoError;
	case kCMIODevicePropertyStreams:
		// One byte is written before the size check, so a short buffer is changed even though an
		// error is returned.
		if (data && size)
			static_cast<uint8_t *>(data)[0] = 0;
		if (!data || size < 4)
			return kCMIOHardwareBadPropertySizeError;
		std::memset(data, 0, 4);
		*used = 4;
		return kCMIOHardwareNoError;
	// Every other selector, the frame rate included, is answered with 30.0.
	default: {
		const double rate = 30.0;
		if (!data || size < sizeof rate)
			return kCMIOHardwareBadPropertySizeError;
		std::memcpy(data, &rate, sizeof rate);
		*used = sizeof rate;
		return kCMIOHardwareNoError;
	}
	}
}

} // namespace

// Fills the table on every call and returns the same reference; the allocator and type id are not
// used.
extern "C" __attribute__((visibility("default"))) void *PlugInMain(CFAllocatorRef, CFUUIDRef)
{
	gTable.QueryInterface = QueryInterface;
	gTable.AddRef = AddRef;
	gTable.Release = Release;
	gTable.InitializeWithObjectID = InitializeWithObjectID;
	gTable.Teardown = Teardown;
	gTable.ObjectGetPropertyDataSize = GetPropertyDataSize;
	gTable.ObjectGetPropertyData = GetPropertyData;
	return Self();
}
