// The five slot builds as the camera service sees them: factory, interface
// query, objects and their properties. No stream is started here.

#include "VideoTestSupport.h"

#include <kel/camera/ServiceState.h>

#include <cstring>
#include <dlfcn.h>
#include <memory>

using namespace videotest;

namespace {

// What each slot build must report: device name, UID, model, and the size in the stream's format
// description.
struct SlotIdentity {
	int slot;
	const char *name;
	const char *uid;
	const char *model;
	int width;
	int height;
};

// Slots 1 to 3 are 1280x720 and slots 4 and 5 are 1920x1080.
const SlotIdentity kSlots[] = {
	{ 1, "Zemi Camera 1 (Parvolo)", "ZemiKEL1", "KEL01", 1280, 720 },
	{ 2, "Zemi Camera 2 (Parvolo)", "ZemiKEL2", "KEL02", 1280, 720 },
	{ 3, "Zemi Camera 3 (Parvolo)", "ZemiKEL3", "KEL03", 1280, 720 },
	{ 4, "Zemi Camera 4 (Parvolo)", "ZemiKEL4", "KEL04", 1920, 1080 },
	{ 5, "Zemi Camera 5 (Parvolo)", "ZemiKEL5", "KEL05", 1920, 1080 },
};

// Every slot build, loaded and initialised once for the whole program (the
// service never loads a plug-in twice).
class Slots : public ::testing::Environment
{
public:
	void SetUp() override
	{
		// The syslog goes to a file, removed first, before any slot loads, so every line from
		// loading on lands there.
		std::filesystem::create_directories(tempRoot());
		std::filesystem::remove(tempRoot() / "syslog.txt");
		setenv("KEL_TEST_SYSLOG_FILE", (tempRoot() / "syslog.txt").c_str(), 1);
		// Pushed in kSlots order, so hosts[n - 1] is slot n.
		for (const auto &identity : kSlots)
			hosts.push_back(loadSlot(identity.slot));
	}
	// The service tears every plug-in down and releases it at the end.
	void TearDown() override
	{
		// Clearing destroys each host, which tears its plug-in down, before host faults are
		// checked.
		hosts.clear();
		expectNoHostFaults();
	}
	static inline std::vector<std::unique_ptr<kel::camera::PlugInHost>> hosts;
};

// Registered during static initialisation; gtest takes ownership and runs SetUp before the first
// test.
const auto *const kSlotsEnvironment = ::testing::AddGlobalTestEnvironment(new Slots);

kel::camera::PlugInHost &slot(int number)
{
	// at() throws for a number outside 1 to 5.
	return *Slots::hosts.at(number - 1);
}

std::string syslogText()
{
	// The file gathers lines from every slot over the whole run, so each test's finds search
	// everything logged so far.
	return readFile(tempRoot() / "syslog.txt");
}

TEST(PlugInEntry, FactoryAndQueryInterface)
{
	auto &host = slot(1);
	auto factory = host.factory();

	// The factory answers the camera plug-in type only.
	void *plugIn = factory(kCFAllocatorDefault, kCMIOHardwarePlugInTypeID);
	EXPECT_EQ(plugIn, host.plugIn());
	EXPECT_EQ(factory(kCFAllocatorDefault, kCMIOHardwarePlugInInterfaceID), nullptr);
	EXPECT_EQ(factory(kCFAllocatorDefault, nullptr), nullptr);

	// Only the plug-in interface is given out; the count grows with it.
	auto *unknown = static_cast<CMIOHardwarePlugInRef>(plugIn);
	// AddRef returns the count after its increment, n. A successful QueryInterface adds one, so
	// the Release below gives back n.
	const ULONG before = (*unknown)->AddRef(unknown);
	void *interface = reinterpret_cast<void *>(1);
	EXPECT_EQ((*unknown)->QueryInterface(unknown, CFUUIDGetUUIDBytes(kCMIOHardwarePlugInInterfaceID), &interface),
		  S_OK);
	EXPECT_EQ(interface, plugIn);
	EXPECT_EQ((*unknown)->Release(unknown), before);

	interface = reinterpret_cast<void *>(1);
	// IUnknown itself is refused, the out-pointer is set to null, and the refused UUID is logged.
	EXPECT_EQ((*unknown)->QueryInterface(unknown, CFUUIDGetUUIDBytes(IUnknownUUID), &interface), E_NOINTERFACE);
	EXPECT_EQ(interface, nullptr);
	EXPECT_EQ((*unknown)->QueryInterface(unknown, CFUUIDGetUUIDBytes(kCMIOHardwarePlugInTypeID), &interface),
		  E_NOINTERFACE);
	// A null out-pointer gives E_POINTER and logs the empty-interface line.
	EXPECT_EQ((*unknown)->QueryInterface(unknown, CFUUIDGetUUIDBytes(kCMIOHardwarePlugInInterfaceID), nullptr),
		  E_POINTER);
	// The refused queries added nothing, so this Release undoes the AddRef. With n = 2:
	// QueryInterface makes 3, the first Release 2, this one 1.
	EXPECT_EQ((*unknown)->Release(unknown), before - 1);

	const std::string log = syslogText();
	EXPECT_NE(log.find("Quen: PlugInMain "), std::string::npos);
	EXPECT_NE(log.find("Quen: HardwarePlugIn_QueryInterface ERR Queried for some weird UUID "
			   "00000000-0000-0000-C000-000000000046"),
		  std::string::npos);
	EXPECT_NE(log.find("Quen: HardwarePlugIn_QueryInterface Received an empty interface"), std::string::npos);
}

TEST(PlugInEntry, OnlyThreeSymbolsAreExported)
{
	for (const auto &identity : kSlots) {
		// RTLD_NOLOAD only returns a library that is already loaded; dlclose drops the reference
		// this adds.
		void *library = dlopen(pluginPath(identity.slot).c_str(), RTLD_NOW | RTLD_NOLOAD);
		ASSERT_NE(library, nullptr);
		for (const char *name : { "PlugInMain", "TobrixLogger_Init", "TobrixLogger_Write" })
			EXPECT_NE(dlsym(library, name), nullptr) << name;
		// The mangled names of ThisSlot(), ObjectStore::SharedObjectStore() and Stream::Create();
		// dlsym must not find them.
		for (const char *name : { "_Z9ThisSlotv", "_ZN11ObjectStore17SharedObjectStoreEv", "_ZN6Stream6CreateEv" })
			EXPECT_EQ(dlsym(library, name), nullptr) << name;
		dlclose(library);
	}
}

// A thread_local in a library that the host loads with dlopen is dynamic
// TLS, which ThreadSanitizer's runtime now and then mistakes for a block of
// another layout and dies on; the plug-in keeps none.
TEST(PlugInEntry, KeepsNoThreadLocalStorage)
{
	for (const auto &identity : kSlots) {
		void *library = dlopen(pluginPath(identity.slot).c_str(), RTLD_NOW | RTLD_NOLOAD);
		ASSERT_NE(library, nullptr);
		// Preset to 1 so the check fails if dlinfo writes nothing; a module ID of 0 means no TLS
		// block.
		size_t module = 1;
		ASSERT_EQ(dlinfo(library, RTLD_DI_TLS_MODID, &module), 0) << dlerror();
		EXPECT_EQ(module, 0u) << "slot " << identity.slot << " has thread-local storage";
		dlclose(library);
	}
}

TEST(PlugInEntry, EntriesAnswerTheirStatus)
{
	auto &host = slot(1);
	auto &table = host.table();
	auto self = host.plugIn();
	// Initialize is refused with an unspecified error. Teardown, suspend, resume and the command
	// entries succeed, and every deck entry is an illegal operation.
	EXPECT_EQ(table.Initialize(self), kCMIOHardwareUnspecifiedError);
	EXPECT_EQ(table.Teardown(self), kCMIOHardwareNoError);
	EXPECT_EQ(table.DeviceSuspend(self, host.deviceId()), kCMIOHardwareNoError);
	EXPECT_EQ(table.DeviceResume(self, host.deviceId()), kCMIOHardwareNoError);
	EXPECT_EQ(table.DeviceProcessAVCCommand(self, host.deviceId(), nullptr), kCMIOHardwareNoError);
	EXPECT_EQ(table.DeviceProcessRS422Command(self, host.deviceId(), nullptr), kCMIOHardwareNoError);
	EXPECT_EQ(table.StreamDeckPlay(self, host.streamId()), kCMIOHardwareIllegalOperationError);
	EXPECT_EQ(table.StreamDeckStop(self, host.streamId()), kCMIOHardwareIllegalOperationError);
	EXPECT_EQ(table.StreamDeckJog(self, host.streamId(), 1), kCMIOHardwareIllegalOperationError);
	EXPECT_EQ(table.StreamDeckCueTo(self, host.streamId(), 1.0, true), kCMIOHardwareIllegalOperationError);

	// An ID the host never assigned, or one that names no stream.
	const CMIOObjectID unknown = 9999;
	uint32_t size = 0;
	EXPECT_EQ(host.dataSize(unknown, kCMIOObjectPropertyName, size), kCMIOHardwareBadObjectError);
	EXPECT_FALSE(host.hasProperty(unknown, kCMIOObjectPropertyName));
	bool settable = true;
	EXPECT_EQ(host.isSettable(unknown, kCMIOObjectPropertyName, settable), kCMIOHardwareBadObjectError);
	uint32_t used = 0;
	EXPECT_EQ(host.getData(unknown, kCMIOObjectPropertyName, 8, used, &size), kCMIOHardwareBadObjectError);
	EXPECT_EQ(host.setData(unknown, kCMIODevicePropertyDeviceMaster, 4, &size), kCMIOHardwareBadObjectError);
	// The device ID and the plug-in ID name objects, but not streams, so start and stop refuse
	// them as bad objects too.
	EXPECT_EQ(table.DeviceStartStream(self, host.deviceId(), unknown), kCMIOHardwareBadObjectError);
	EXPECT_EQ(table.DeviceStartStream(self, host.deviceId(), host.deviceId()), kCMIOHardwareBadObjectError);
	EXPECT_EQ(table.DeviceStopStream(self, host.deviceId(), host.plugInId()), kCMIOHardwareBadObjectError);
	CMSimpleQueueRef queue = nullptr;
	EXPECT_EQ(table.StreamCopyBufferQueue(self, unknown, nullptr, nullptr, &queue), kCMIOHardwareBadObjectError);
	// Of these refusals, only the nil-object line from the size request is checked in the log.
	EXPECT_NE(syslogText().find("Quen: HardwarePlugIn_ObjectGetPropertyDataSize ERR nil object"), std::string::npos);
}

TEST(PlugInEntry, ObjectsArePublishedUnderTheirOwners)
{
	for (const auto &identity : kSlots) {
		auto &host = slot(identity.slot);
		const auto objects = kel::camera::objectsOf(host.plugIn());
		// Exactly two objects per plug-in: first the device, owned by the system object, then the
		// stream, owned by that device.
		ASSERT_EQ(objects.size(), 2u) << identity.slot;
		EXPECT_EQ(objects[0].classId, CMIOClassID(kCMIODeviceClassID));
		EXPECT_EQ(objects[0].owner, CMIOObjectID(kCMIOObjectSystemObject));
		EXPECT_EQ(objects[1].classId, CMIOClassID(kCMIOStreamClassID));
		EXPECT_EQ(objects[1].owner, objects[0].id);
		EXPECT_TRUE(objects[0].published && objects[1].published);
		// The device points back to its plug-in and gives the stream's ID for its streams.
		EXPECT_EQ(host.getUInt32(host.deviceId(), kCMIODevicePropertyPlugIn), host.plugInId());
		EXPECT_EQ(host.getUInt32(host.deviceId(), kCMIODevicePropertyStreams), host.streamId());
	}
}

TEST(Device, IdentityOfEverySlot)
{
	for (const auto &identity : kSlots) {
		auto &host = slot(identity.slot);
		EXPECT_EQ(host.getString(host.deviceId(), kCMIOObjectPropertyName), identity.name);
		EXPECT_EQ(host.getString(host.deviceId(), kCMIODevicePropertyDeviceUID), identity.uid);
		EXPECT_EQ(host.getString(host.deviceId(), kCMIODevicePropertyModelUID), identity.model);
		EXPECT_EQ(host.getString(host.deviceId(), kCMIOObjectPropertyManufacturer), "Zemi Devices, Inc.");

		// The stream's format description is '2vuy' at the slot's size.
		auto description = host.getObject(host.streamId(), kCMIOStreamPropertyFormatDescription);
		ASSERT_TRUE(description);
		const auto dimensions = CMVideoFormatDescriptionGetDimensions(
			static_cast<CMFormatDescriptionRef>(*description));
		EXPECT_EQ(dimensions.width, identity.width);
		EXPECT_EQ(dimensions.height, identity.height);
		// getObject hands the caller a reference, which is released here.
		CFRelease(*description);
	}
}

// One row per selector: has, settable, size, and the value when it is a
// number (nothing for objects and for selectors that write nothing).
struct PropertyCase {
	const char *selector;
	bool has;
	bool settable;
	uint32_t size;
	std::optional<int64_t> value;
};

uint32_t code(const char *text)
{
	// Packs four characters big-endian, the first in the highest byte: "abcd" gives 0x61626364.
	// text needs at least four characters.
	return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
	       (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

void checkProperties(kel::camera::PlugInHost &host, CMIOObjectID object, const std::vector<PropertyCase> &cases)
{
	for (const auto &row : cases) {
		SCOPED_TRACE(row.selector);
		const uint32_t selector = code(row.selector);
		EXPECT_EQ(host.hasProperty(object, selector), row.has);
		// Preset to the opposite of the expected answer, and size to 99, so a call that writes
		// nothing fails the check.
		bool settable = !row.settable;
		EXPECT_EQ(host.isSettable(object, selector, settable), kCMIOHardwareNoError);
		EXPECT_EQ(settable, row.settable);
		uint32_t size = 99;
		EXPECT_EQ(host.dataSize(object, selector, size), kCMIOHardwareNoError);
		EXPECT_EQ(size, row.size);
		if (row.value) {
			int64_t value = 0;
			uint32_t used = 0;
			// Reads into 8 bytes; every row that has a value has a size of 8 or less.
			ASSERT_EQ(host.getData(object, selector, size, used, &value), kCMIOHardwareNoError);
			EXPECT_EQ(used, row.size);
			// Narrowing sign-extends 1- and 4-byte values, so 'oink' written as 0xFFFFFFFF reads
			// back as -1.
			if (row.size == 1)
				value = int8_t(value);
			else if (row.size == 4)
				value = int32_t(value);
			EXPECT_EQ(value, *row.value);
		}
	}
}

TEST(Device, PropertyTable)
{
	auto &host = slot(3);
	// All listed selectors but 'plud', 'slay' and 'zzzz' are present. Only 'ixna' and 'pmnh' are
	// settable, and 'zzzz' has size 0.
	checkProperties(host, host.deviceId(), {
		{ "dflt", true, false, 4, 1 },
		{ "diff", true, false, 4, 0 },
		{ "goin", true, false, 4, 1 },
		{ "gone", true, false, 4, 1 },
		{ "ixna", true, true, 4, {} },
		{ "lccn", true, false, 8, {} },
		{ "lcnn", true, false, 8, {} },
		{ "livn", true, false, 4, 1 },
		{ "lmak", true, false, 8, {} },
		{ "lnam", true, false, 8, {} },
		{ "ltnc", true, false, 4, 0 },
		{ "muid", true, false, 8, {} },
		{ "oink", true, false, 4, -1 },
		{ "plug", true, false, 4, host.plugInId() },
		{ "pmac", true, false, 1, 0 },
		{ "pmnh", true, true, 4, {} },
		{ "r422", true, false, 1, 0 },
		{ "stm#", true, false, 4, host.streamId() },
		{ "tran", true, false, 4, int64_t(code("bltn")) },
		{ "uid ", true, false, 8, {} },
		{ "plud", false, false, 8, {} },
		{ "slay", false, false, 8, {} },
		{ "zzzz", false, false, 0, {} },
	});
	EXPECT_EQ(host.getString(host.deviceId(), code("lccn")), "catname");
	EXPECT_EQ(host.getString(host.deviceId(), code("lcnn")), "element number name");

	// Selectors that write nothing leave the buffer alone.
	for (const char *selector : { "plud", "slay", "zzzz" }) {
		// The filler pattern and used = 77 show that getData leaves the buffer untouched and sets
		// used to 0.
		uint64_t value = 0x5a5a5a5a5a5a5a5a;
		uint32_t used = 77;
		EXPECT_EQ(host.getData(host.deviceId(), code(selector), 8, used, &value), kCMIOHardwareNoError);
		EXPECT_EQ(used, 0u);
		EXPECT_EQ(value, 0x5a5a5a5a5a5a5a5aull);
	}
	const std::string log = syslogText();
	// Three log paths: a to-do, an unhandled get, and an unknown selector shown by its characters.
	EXPECT_NE(log.find("Quen: TODO kCMIODevicePropertyStreamConfiguration"), std::string::npos);
	EXPECT_NE(log.find("Quen: Device unhandled getPropertyDataWithAddress for kCMIODevicePropertyLinkedCoreAudioDeviceUID"),
		  std::string::npos);
	EXPECT_NE(log.find("Quen: Device unhandled hasPropertyWithAddress for Unknown selector: zzzz"), std::string::npos);
}

TEST(Device, SettableValues)
{
	auto &host = slot(2);
	const CMIOObjectID device = host.deviceId();
	const uint32_t pid = 1234;
	EXPECT_EQ(host.setData(device, kCMIODevicePropertyDeviceMaster, 4, &pid), kCMIOHardwareNoError);
	EXPECT_EQ(host.getUInt32(device, kCMIODevicePropertyDeviceMaster), 1234u);

	const uint32_t five = 5;
	EXPECT_EQ(host.setData(device, kCMIODevicePropertyExcludeNonDALAccess, 4, &five), kCMIOHardwareNoError);
	// A nonzero value is stored as 1, and zero as 0.
	EXPECT_EQ(host.getUInt32(device, kCMIODevicePropertyExcludeNonDALAccess), 1u);
	const uint32_t zero = 0;
	EXPECT_EQ(host.setData(device, kCMIODevicePropertyExcludeNonDALAccess, 4, &zero), kCMIOHardwareNoError);
	EXPECT_EQ(host.getUInt32(device, kCMIODevicePropertyExcludeNonDALAccess), 0u);

	// A setter reads its 32 bits only when the host gave 4 bytes: from a
	// 2-byte buffer nothing is read and nothing changes.
	auto shortBuffer = std::make_unique<uint8_t[]>(2);
	shortBuffer[0] = shortBuffer[1] = 0xff;
	EXPECT_EQ(host.setData(device, kCMIODevicePropertyDeviceMaster, 2, shortBuffer.get()),
		  kCMIOHardwareBadPropertySizeError);
	EXPECT_EQ(host.setData(device, kCMIODevicePropertyExcludeNonDALAccess, 2, shortBuffer.get()),
		  kCMIOHardwareBadPropertySizeError);
	// A null buffer is refused like a short one, and the value set above survives all three
	// refusals.
	EXPECT_EQ(host.setData(device, kCMIODevicePropertyDeviceMaster, 4, nullptr), kCMIOHardwareBadPropertySizeError);
	EXPECT_EQ(host.getUInt32(device, kCMIODevicePropertyDeviceMaster), 1234u);

	// Everything else is not settable and changes nothing.
	const uint32_t value = 7;
	// The set reports success, but hog mode still reads uint32_t(-1).
	EXPECT_EQ(host.setData(device, kCMIODevicePropertyHogMode, 4, &value), kCMIOHardwareNoError);
	EXPECT_EQ(host.getUInt32(device, kCMIODevicePropertyHogMode), uint32_t(-1));
}

TEST(Properties, HostBuffersSmallerThanTheValueAreRefused)
{
	auto &host = slot(4);
	struct Case {
		CMIOObjectID object;
		const char *selector;
		uint32_t needed;
	};
	// needed is each value's size: 8 for objects and doubles, 16 for 'frrg', and 4 or 1 for the
	// numbers.
	const Case cases[] = {
		{ host.deviceId(), "lnam", 8 }, { host.deviceId(), "oink", 4 }, { host.deviceId(), "pmac", 1 },
		{ host.streamId(), "frrg", 16 }, { host.streamId(), "nfrt", 8 }, { host.streamId(), "pft ", 8 },
		{ host.streamId(), "pfta", 8 }, { host.streamId(), "pmcl", 8 }, { host.streamId(), "sdir", 4 },
		{ host.plugInId(), "lnam", 8 },
	};
	for (const auto &row : cases) {
		SCOPED_TRACE(row.selector);
		// An exact heap buffer: reading or writing one byte more is caught.
		auto small = std::make_unique<uint8_t[]>(row.needed - 1);
		std::memset(small.get(), 0xa5, row.needed - 1);
		// used is preset to 55 to show that the refusal sets it to 0; the 0xa5 fill shows nothing
		// was written.
		uint32_t used = 55;
		EXPECT_EQ(host.getData(row.object, code(row.selector), row.needed - 1, used, small.get()),
			  kCMIOHardwareBadPropertySizeError);
		EXPECT_EQ(used, 0u);
		for (uint32_t i = 0; i + 1 < row.needed; ++i)
			EXPECT_EQ(small[i], 0xa5);

		auto exact = std::make_unique<uint8_t[]>(row.needed);
		// An exact-size buffer then succeeds, with used equal to needed.
		EXPECT_EQ(host.getData(row.object, code(row.selector), row.needed, used, exact.get()),
			  kCMIOHardwareNoError);
		EXPECT_EQ(used, row.needed);
		// Every 8-byte value but 'nfrt', which is a double, is a CF object with a reference to
		// drop.
		if (row.needed == 8 && std::string(row.selector) != "nfrt") {
			CFTypeRef object = nullptr;
			std::memcpy(&object, exact.get(), sizeof object);
			CFRelease(object); // owned or constant: releasing is always allowed
		}
	}
}

TEST(Stream, PropertyTable)
{
	auto &host = slot(1);
	// Only the first nine are present. 'sdir' is absent yet still answers 1, and the to-do
	// selectors give sizes but no value.
	checkProperties(host, host.streamId(), {
		{ "frrg", true, false, 16, {} },
		{ "lchn", true, false, 8, {} },
		{ "lnam", true, false, 8, {} },
		{ "mfrt", true, false, 8, {} },
		{ "nfr#", true, false, 8, {} },
		{ "nfrt", true, false, 8, {} },
		{ "pft ", true, false, 8, {} },
		{ "pfta", true, false, 8, {} },
		{ "pmcl", true, false, 8, {} },
		{ "sdir", false, false, 4, 1 },
		{ "ipls", false, false, 24, {} },
		{ "lccn", false, false, 8, {} },
		{ "lcnn", false, false, 8, {} },
		{ "lmak", false, false, 8, {} },
		{ "ltnc", false, false, 4, {} },
		{ "miff", false, false, 4, {} },
		{ "schn", false, false, 4, {} },
		{ "term", false, false, 4, {} },
		{ "zzzz", false, false, 0, {} },
	});
	const CMIOObjectID stream = host.streamId();
	EXPECT_EQ(host.getString(stream, kCMIOObjectPropertyName), "CMIOMinimalSample Stream");
	EXPECT_EQ(host.getString(stream, kCMIOObjectPropertyElementName), "CMIOMinimalSample Stream Element");
	for (auto selector : { kCMIOStreamPropertyFrameRate, kCMIOStreamPropertyMinimumFrameRate,
			       kCMIOStreamPropertyFrameRates })
		EXPECT_EQ(host.getDouble(stream, selector), 30.0);
	AudioValueRange range{};
	uint32_t used = 0;
	ASSERT_EQ(host.getData(stream, kCMIOStreamPropertyFrameRateRanges, sizeof range, used, &range),
		  kCMIOHardwareNoError);
	EXPECT_EQ(range.mMinimum, 30.0);
	EXPECT_EQ(range.mMaximum, 30.0);

	// Each request makes a new description; the array holds one more.
	auto first = host.getObject(stream, kCMIOStreamPropertyFormatDescription);
	auto second = host.getObject(stream, kCMIOStreamPropertyFormatDescription);
	ASSERT_TRUE(first && second);
	// Two requests give two distinct objects that CFEqual finds equal.
	EXPECT_NE(*first, *second);
	EXPECT_TRUE(CFEqual(*first, *second));
	EXPECT_EQ(CMFormatDescriptionGetMediaSubType(static_cast<CMFormatDescriptionRef>(*first)),
		  FourCharCode(kCMVideoCodecType_422YpCbCr8));
	// A retain count of 1: the caller holds the only reference.
	EXPECT_EQ(CFGetRetainCount(*first), 1);
	auto array = host.getObject(stream, kCMIOStreamPropertyFormatDescriptions);
	ASSERT_TRUE(array);
	ASSERT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(*array)), 1);
	EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(*array), 0), *first));
	for (CFTypeRef object : { *first, *second, *array })
		CFRelease(object);

	// The clock is one object, handed out with a reference for the caller.
	auto clock = host.getObject(stream, kCMIOStreamPropertyClock);
	auto again = host.getObject(stream, kCMIOStreamPropertyClock);
	ASSERT_TRUE(clock && again);
	// The same clock both times, retained once per request, so releasing one copy lowers the count
	// by exactly one.
	EXPECT_EQ(*clock, *again);
	const CFIndex held = CFGetRetainCount(*clock);
	CFRelease(*again);
	EXPECT_EQ(CFGetRetainCount(*clock), held - 1);
	CFRelease(*clock);

	// Nothing on the stream can be set.
	const uint32_t value = 2;
	// The set succeeds, but the direction still reads 1.
	EXPECT_EQ(host.setData(stream, kCMIOStreamPropertyDirection, 4, &value), kCMIOHardwareNoError);
	EXPECT_EQ(host.getUInt32(stream, kCMIOStreamPropertyDirection), 1u);

	const std::string log = syslogText();
	EXPECT_NE(log.find("Quen: TODO: kCMIOStreamPropertyTerminalType"), std::string::npos);
	EXPECT_NE(log.find("Quen: Stream unhandled isPropertySettableWithAddress for kCMIOStreamPropertyDirection"),
		  std::string::npos);
	EXPECT_NE(log.find("Quen: Stream unhandled setPropertyDataWithAddress for kCMIOStreamPropertyDirection"),
		  std::string::npos);
	// The get entry logs the object's class and ID; the name it returned is logged on its own.
	EXPECT_NE(log.find("Quen: HardwarePlugIn_ObjectGetPropertyData Stream(" + std::to_string(stream) +
			   ") kCMIOObjectPropertyName self="),
		  std::string::npos);
	EXPECT_NE(log.find("data(id)=CMIOMinimalSample Stream"), std::string::npos);
}

TEST(PlugInObject, AnswersOnlyItsName)
{
	auto &host = slot(5);
	// The plug-in object answers only its name; the other selectors report size 0.
	checkProperties(host, host.plugInId(), {
		{ "lnam", true, false, 8, {} },
		{ "lmak", false, false, 0, {} },
		{ "uid ", false, false, 0, {} },
	});
	EXPECT_EQ(host.getString(host.plugInId(), kCMIOObjectPropertyName), "CMIOMinimalSample Plugin");
	// The has-property query for the manufacturer is logged as unhandled by the plug-in object.
	EXPECT_NE(syslogText().find("Quen: PlugIn unhandled hasPropertyWithAddress for kCMIOObjectPropertyManufacturer"),
		  std::string::npos);
}

} // namespace
