// The bundle's factory, its driver interface and reference count, and the
// fixed objects with their classes and owners.

#include "DriverTestSupport.h"

#include <dlfcn.h>

using namespace audiotest;

namespace {

// The three listed names must resolve in the loaded bundle. The internal names, including one C++
// mangled member name, must not resolve, so the host can reach the driver only through the
// exported entry points.
TEST(AudioDriverEntry, BundleExportsOnlyItsThreeEntryPoints)
{
	void *bundle = host().bundleHandle();
	for (const char *name : { "NullAudio_Create", "TobrixLogger_Init", "TobrixLogger_Write" })
		EXPECT_NE(dlsym(bundle, name), nullptr) << name;
	for (const char *name : { "NullAudio_StartIO", "NullAudio_Initialize", "gPlugIn_StateMutex",
				  "gAudioServerPlugInDriverRef", "_ZN13AudioProvider5StartEv" })
		EXPECT_EQ(dlsym(bundle, name), nullptr) << name;
}

// A thread_local in a library that the host loads with dlopen is dynamic
// TLS, which ThreadSanitizer's runtime now and then mistakes for a block of
// another layout and dies on; the bundle keeps none.
TEST(AudioDriverEntry, BundleKeepsNoThreadLocalStorage)
{
	// This starts at 1 so that a dlinfo call leaving it untouched cannot pass by accident. A
	// module id of 0 means the object has no TLS block of its own.
	size_t module = 1;
	ASSERT_EQ(dlinfo(host().bundleHandle(), RTLD_DI_TLS_MODID, &module), 0) << dlerror();
	EXPECT_EQ(module, 0u);
}

TEST(AudioDriverEntry, FactoryAnswersOnlyTheAudioServerPlugInType)
{
	// The factory is fetched by name and called directly, the way the audio server calls it after
	// loading the bundle.
	auto factory = reinterpret_cast<AudioServerPlugInFactory>(dlsym(host().bundleHandle(), "NullAudio_Create"));
	ASSERT_NE(factory, nullptr);
	// The same type UUID asked for twice must give the same pointer, and that pointer must equal
	// the one the host got when it loaded the bundle. The driver interface UUID and a null type
	// are not factory types, so both give null.
	void *first = factory(nullptr, kAudioServerPlugInTypeUUID);
	EXPECT_NE(first, nullptr);
	EXPECT_EQ(factory(nullptr, kAudioServerPlugInTypeUUID), first);
	EXPECT_EQ(first, host().factoryAnswer());
	EXPECT_EQ(factory(nullptr, kAudioServerPlugInDriverInterfaceUUID), nullptr);
	EXPECT_EQ(factory(nullptr, nullptr), nullptr);
}

TEST(AudioDriverEntry, QueryInterfaceAndReferenceCount)
{
	AudioServerPlugInDriverRef driver = host().driver();
	const AudioServerPlugInDriverInterface &table = host().table();

	// The count after one AddRef tells where it stands.
	const ULONG start = table.AddRef(driver);
	// QueryInterface for IUnknown hands back the driver itself and adds a reference. With the
	// extra AddRef that follows, the count becomes start + 2.
	void *answer = nullptr;
	EXPECT_EQ(table.QueryInterface(driver, CFUUIDGetUUIDBytes(IUnknownUUID), &answer), S_OK);
	EXPECT_EQ(answer, driver);
	EXPECT_EQ(table.AddRef(driver), start + 2);

	answer = nullptr;
	// A UUID the driver does not answer to gives E_NOINTERFACE and leaves the out pointer at null.
	EXPECT_EQ(table.QueryInterface(driver, CFUUIDGetUUIDBytes(kAudioServerPlugInTypeUUID), &answer),
		  E_NOINTERFACE);
	EXPECT_EQ(answer, nullptr);
	EXPECT_EQ(table.QueryInterface(driver, CFUUIDGetUUIDBytes(IUnknownUUID), nullptr),
		  kAudioHardwareIllegalOperationError);
	// The first argument here is the address of a local variable, not the driver, so the driver
	// refuses it as a bad object before reading anything else.
	EXPECT_EQ(table.QueryInterface(&answer, CFUUIDGetUUIDBytes(IUnknownUUID), &answer),
		  kAudioHardwareBadObjectError);

	// Release never goes below 0, and the driver lives on.
	ULONG count = table.Release(driver);
	// Releases until the count reaches 0, capped at 100 calls so a count that never falls cannot
	// hang the test. The Release after the loop shows the count stays at 0 instead of wrapping.
	for (int i = 0; i < 100 && count > 0; i++)
		count = table.Release(driver);
	EXPECT_EQ(count, 0u);
	EXPECT_EQ(table.Release(driver), 0u);
	EXPECT_EQ(table.AddRef(nullptr), 0u);
	// After reaching 0, the next AddRef counts from 0 to 1. The property read that follows shows
	// the driver still answers.
	EXPECT_EQ(table.AddRef(driver), 1u);
	UInt32 objectClass = 0;
	EXPECT_EQ(host().getValue(kDevice, address(kAudioObjectPropertyClass), objectClass), kAudioHardwareNoError);
}

TEST(AudioDriverEntry, FixedDeviceCannotBeCreatedOrDestroyed)
{
	AudioServerPlugInDriverRef driver = host().driver();
	const AudioServerPlugInDriverInterface &table = host().table();
	AudioObjectID created = 0;
	// The device is fixed, so creating or destroying one is unsupported. Adding or removing a
	// client and aborting a configuration change succeed only when aimed at the device; a stream
	// or the box gives a bad object error.
	EXPECT_EQ(table.CreateDevice(driver, nullptr, nullptr, &created), kAudioHardwareUnsupportedOperationError);
	EXPECT_EQ(table.DestroyDevice(driver, kDevice), kAudioHardwareUnsupportedOperationError);
	EXPECT_EQ(table.AddDeviceClient(driver, kDevice, nullptr), kAudioHardwareNoError);
	EXPECT_EQ(table.AddDeviceClient(driver, kInputStream, nullptr), kAudioHardwareBadObjectError);
	EXPECT_EQ(table.RemoveDeviceClient(driver, kDevice, nullptr), kAudioHardwareNoError);
	EXPECT_EQ(table.AbortDeviceConfigurationChange(driver, kDevice, 44100, nullptr), kAudioHardwareNoError);
	EXPECT_EQ(table.AbortDeviceConfigurationChange(driver, kBox, 44100, nullptr), kAudioHardwareBadObjectError);
	// Passing a pointer that is not the driver ref, with the real device id, still gives a bad
	// object error, so StartIO checks the driver ref and not only the object id.
	EXPECT_EQ(table.StartIO(reinterpret_cast<AudioServerPlugInDriverRef>(&created), kDevice, 1),
		  kAudioHardwareBadObjectError);
}

TEST(AudioDriverEntry, ObjectsHaveTheirFixedClassesAndOwners)
{
	struct Object {
		AudioObjectID id;
		const char objectClass[5];
		const char baseClass[5];
		AudioObjectID owner;
	};
	// Each row holds an object id, its class and base class as four-character codes, and its
	// owner. The plug-in is object 1 and its owner is 0. The plug-in owns the box and the device,
	// and the device owns every stream and control, ids 4 through 12.
	const Object objects[] = {
		{ 1, "aplg", "aobj", 0 }, { 2, "abox", "aobj", 1 }, { 3, "adev", "aobj", 1 },
		{ 4, "astr", "aobj", 3 }, { 5, "vlme", "levl", 3 }, { 6, "mute", "togl", 3 },
		{ 7, "dsrc", "slct", 3 }, { 8, "astr", "aobj", 3 }, { 9, "vlme", "levl", 3 },
		{ 10, "mute", "togl", 3 }, { 11, "dsrc", "slct", 3 }, { 12, "dest", "slct", 3 },
	};
	for (const Object &object : objects) {
		SCOPED_TRACE(object.id);
		UInt32 value = 0;
		EXPECT_TRUE(host().hasProperty(object.id, address(kAudioObjectPropertyClass)));
		EXPECT_EQ(host().getValue(object.id, address(kAudioObjectPropertyClass), value), kAudioHardwareNoError);
		EXPECT_EQ(value, AudioFourCC(object.objectClass));
		EXPECT_EQ(host().getValue(object.id, address(kAudioObjectPropertyBaseClass), value),
			  kAudioHardwareNoError);
		EXPECT_EQ(value, AudioFourCC(object.baseClass));
		EXPECT_EQ(host().getValue(object.id, address(kAudioObjectPropertyOwner), value), kAudioHardwareNoError);
		EXPECT_EQ(value, object.owner);
	}

	// No object 0 or 13.
	for (AudioObjectID id : { 0u, 13u, 100u }) {
		SCOPED_TRACE(id);
		UInt32 value = 0;
		bool settable = false;
		EXPECT_FALSE(host().hasProperty(id, address(kAudioObjectPropertyClass)));
		EXPECT_EQ(host().isSettable(id, address(kAudioObjectPropertyClass), settable),
			  kAudioHardwareBadObjectError);
		// For ids outside 1..12, every property call answers bad object, not unknown property,
		// because the object check comes first.
		EXPECT_EQ(host().dataSize(id, address(kAudioObjectPropertyClass), value), kAudioHardwareBadObjectError);
		EXPECT_EQ(host().getValue(id, address(kAudioObjectPropertyClass), value), kAudioHardwareBadObjectError);
		EXPECT_EQ(host().setValue(id, address(kAudioObjectPropertyClass), value), kAudioHardwareBadObjectError);
	}
}

TEST(AudioDriverEntry, MissingArgumentsAreRefused)
{
	AudioServerPlugInDriverRef driver = host().driver();
	const AudioServerPlugInDriverInterface &table = host().table();
	const AudioObjectPropertyAddress classAddress = address(kAudioObjectPropertyClass);
	UInt32 size = 0;
	UInt32 data = 0;
	Boolean settable = false;
	// Each call leaves out one pointer it needs: the address, the settable flag, the size out or
	// the data out. Each is refused with an illegal operation error. HasProperty has no status to
	// return, so it answers false, also when the driver ref is null.
	EXPECT_FALSE(table.HasProperty(driver, kDevice, 0, nullptr));
	EXPECT_EQ(table.IsPropertySettable(driver, kDevice, 0, nullptr, &settable),
		  kAudioHardwareIllegalOperationError);
	EXPECT_EQ(table.IsPropertySettable(driver, kDevice, 0, &classAddress, nullptr),
		  kAudioHardwareIllegalOperationError);
	EXPECT_EQ(table.GetPropertyDataSize(driver, kDevice, 0, &classAddress, 0, nullptr, nullptr),
		  kAudioHardwareIllegalOperationError);
	EXPECT_EQ(table.GetPropertyData(driver, kDevice, 0, &classAddress, 0, nullptr, 4, &size, nullptr),
		  kAudioHardwareIllegalOperationError);
	EXPECT_EQ(table.GetPropertyData(driver, kDevice, 0, &classAddress, 0, nullptr, 4, nullptr, &data),
		  kAudioHardwareIllegalOperationError);
	EXPECT_EQ(table.SetPropertyData(driver, kDevice, 0, nullptr, 0, nullptr, 4, &data),
		  kAudioHardwareIllegalOperationError);
	EXPECT_FALSE(table.HasProperty(nullptr, kDevice, 0, &classAddress));
}

} // namespace
