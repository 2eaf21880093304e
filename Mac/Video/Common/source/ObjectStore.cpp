/*
 * Keeps the one process-wide table from host object ID to plug-in object, and serves lookups to
 * the interface functions, which fetch an object by ID for each property call. A mutex guards the
 * table, and lookups return shared references, so a caller's object stays alive even if its entry
 * is replaced meanwhile. Two helpers serve log lines only: one turns a property selector into a
 * readable name, and the other tells whether that selector's value is a CF object.
 */
#include "ObjectStore.h"

#include <fmt/format.h>
#include <map>

// The store is a heap object that is never deleted, so no destructor runs on the map at process
// exit. Construction of a function-local static is thread-safe in C++11, so concurrent first calls
// still get one store.
ObjectStore &ObjectStore::SharedObjectStore()
{
	// Made once, kept until the process ends.
	static ObjectStore *store = new ObjectStore;
	return *store;
}

// Returns a copy of the shared pointer taken under the lock, or nullptr for an ID that was never
// set. The caller's copy keeps the object alive even if setObject later replaces the entry.
std::shared_ptr<CMIOObject> ObjectStore::getObject(CMIOObjectID objectId) const
{
	std::lock_guard lock(_mutex);
	auto found = objectMap.find(objectId);
	return found == objectMap.end() ? nullptr : found->second;
}

// An ID that is already present is overwritten. The old object is released once its last outside
// reference goes.
void ObjectStore::setObject(std::shared_ptr<CMIOObject> object, CMIOObjectID objectId)
{
	std::lock_guard lock(_mutex);
	objectMap[objectId] = std::move(object);
}

std::shared_ptr<CMIOObject> ObjectStore::GetObjectWithId(CMIOObjectID objectId)
{
	// A static shortcut through the shared store, used by every interface entry that receives an
	// ID.
	return SharedObjectStore().getObject(objectId);
}

namespace {

// The name table is built once on first use and is never freed. Keys are selector constants. A key
// repeated in the initializer list would keep only its first entry, because std::map ignores later
// duplicates.
const std::map<CMIOObjectPropertySelector, const char *> &SelectorNames()
{
	static const auto *names = new std::map<CMIOObjectPropertySelector, const char *>{
		// object
		{ "clas"_4cc, "kCMIOObjectPropertyClass" },
		{ "stdv"_4cc, "kCMIOObjectPropertyOwner" },
		{ "oplg"_4cc, "kCMIOObjectPropertyCreator" },
		{ "lnam"_4cc, "kCMIOObjectPropertyName" },
		{ "lmak"_4cc, "kCMIOObjectPropertyManufacturer" },
		{ "lchn"_4cc, "kCMIOObjectPropertyElementName" },
		{ "lccn"_4cc, "kCMIOObjectPropertyElementCategoryName" },
		{ "lcnn"_4cc, "kCMIOObjectPropertyElementNumberName" },
		{ "ownd"_4cc, "kCMIOObjectPropertyOwnedObjects" },
		{ "lisa"_4cc, "kCMIOObjectPropertyListenerAdded" },
		{ "lisr"_4cc, "kCMIOObjectPropertyListenerRemoved" },
		// hardware
		{ "dev#"_4cc, "kCMIOHardwarePropertyDevices" },
		{ "dIn "_4cc, "kCMIOHardwarePropertyDefaultInputDevice" },
		{ "dOut"_4cc, "kCMIOHardwarePropertyDefaultOutputDevice" },
		{ "duid"_4cc, "kCMIOHardwarePropertyDeviceForUID" },
		{ "slep"_4cc, "kCMIOHardwarePropertySleepingIsAllowed" },
		{ "unld"_4cc, "kCMIOHardwarePropertyUnloadingIsAllowed" },
		{ "pibi"_4cc, "kCMIOHardwarePropertyPlugInForBundleID" },
		{ "yes "_4cc, "kCMIOHardwarePropertyAllowScreenCaptureDevices" },
		{ "wscd"_4cc, "kCMIOHardwarePropertyAllowWirelessScreenCaptureDevices" },
		{ "inot"_4cc, "kCMIOHardwarePropertyIsInitingOrExiting" },
		{ "mast"_4cc, "kCMIOHardwarePropertyProcessIsMaster" },
		// device
		{ "plug"_4cc, "kCMIODevicePropertyPlugIn" },
		{ "uid "_4cc, "kCMIODevicePropertyDeviceUID" },
		{ "muid"_4cc, "kCMIODevicePropertyModelUID" },
		{ "tran"_4cc, "kCMIODevicePropertyTransportType" },
		{ "livn"_4cc, "kCMIODevicePropertyDeviceIsAlive" },
		{ "diff"_4cc, "kCMIODevicePropertyDeviceHasChanged" },
		{ "goin"_4cc, "kCMIODevicePropertyDeviceIsRunning" },
		{ "gone"_4cc, "kCMIODevicePropertyDeviceIsRunningSomewhere" },
		{ "dflt"_4cc, "kCMIODevicePropertyDeviceCanBeDefaultDevice" },
		{ "oink"_4cc, "kCMIODevicePropertyHogMode" },
		{ "ltnc"_4cc, "kCMIODevicePropertyLatency" },
		{ "stm#"_4cc, "kCMIODevicePropertyStreams" },
		{ "slay"_4cc, "kCMIODevicePropertyStreamConfiguration" },
		{ "dloc"_4cc, "kCMIODevicePropertyLocation" },
		{ "ixna"_4cc, "kCMIODevicePropertyExcludeNonDALAccess" },
		{ "pmac"_4cc, "kCMIODevicePropertyCanProcessAVCCommand" },
		{ "r422"_4cc, "kCMIODevicePropertyCanProcessRS422Command" },
		{ "plud"_4cc, "kCMIODevicePropertyLinkedCoreAudioDeviceUID" },
		{ "plsd"_4cc, "kCMIODevicePropertyLinkedAndSyncedCoreAudioDeviceUID" },
		{ "pmnh"_4cc, "kCMIODevicePropertyDeviceMaster" },
		{ "sbyu"_4cc, "kCMIODevicePropertySuspendedByUser" },
		{ "iuns"_4cc, "kCMIODevicePropertyIIDCInitialUnitSpace" },
		{ "csrd"_4cc, "kCMIODevicePropertyIIDCCSRData" },
		{ "vdig"_4cc, "kCMIODevicePropertyVideoDigitizerComponents" },
		{ "pmcs"_4cc, "kCMIODevicePropertyClientSyncDiscontinuity" },
		{ "sptc"_4cc, "kCMIODevicePropertySMPTETimeCallback" },
		{ "frnd"_4cc, "kCMIODevicePropertyCanSwitchFrameRatesWithoutFrameDrops" },
		// stream
		{ "sdir"_4cc, "kCMIOStreamPropertyDirection" },
		{ "term"_4cc, "kCMIOStreamPropertyTerminalType" },
		{ "schn"_4cc, "kCMIOStreamPropertyStartingChannel" },
		{ "pft "_4cc, "kCMIOStreamPropertyFormatDescription" },
		{ "pfta"_4cc, "kCMIOStreamPropertyFormatDescriptions" },
		{ "stmg"_4cc, "kCMIOStreamPropertyStillImage" },
		{ "stft"_4cc, "kCMIOStreamPropertyStillImageFormatDescriptions" },
		{ "nfrt"_4cc, "kCMIOStreamPropertyFrameRate" },
		{ "mfrt"_4cc, "kCMIOStreamPropertyMinimumFrameRate" },
		{ "nfr#"_4cc, "kCMIOStreamPropertyFrameRates" },
		{ "frrg"_4cc, "kCMIOStreamPropertyFrameRateRanges" },
		{ "pmn1"_4cc, "kCMIOStreamPropertyNoDataTimeoutInMSec" },
		{ "pmn2"_4cc, "kCMIOStreamPropertyDeviceSyncTimeoutInMSec" },
		{ "pmn3"_4cc, "kCMIOStreamPropertyNoDataEventCount" },
		{ "pmou"_4cc, "kCMIOStreamPropertyOutputBufferUnderrunCount" },
		{ "pmor"_4cc, "kCMIOStreamPropertyOutputBufferRepeatCount" },
		{ "pmoq"_4cc, "kCMIOStreamPropertyOutputBufferQueueSize" },
		{ "pmos"_4cc, "kCMIOStreamPropertyOutputBuffersRequiredForStartup" },
		{ "miff"_4cc, "kCMIOStreamPropertyOutputBuffersNeededForThrottledPlayback" },
		{ "popt"_4cc, "kCMIOStreamPropertyFirstOutputPresentationTimeStamp" },
		{ "pmed"_4cc, "kCMIOStreamPropertyEndOfData" },
		{ "pmcl"_4cc, "kCMIOStreamPropertyClock" },
		{ "pdck"_4cc, "kCMIOStreamPropertyCanProcessDeckCommand" },
		{ "deck"_4cc, "kCMIOStreamPropertyDeck" },
		{ "tcod"_4cc, "kCMIOStreamPropertyDeckFrameNumber" },
		{ "drop"_4cc, "kCMIOStreamPropertyDeckDropness" },
		{ "thrd"_4cc, "kCMIOStreamPropertyDeckThreaded" },
		{ "locl"_4cc, "kCMIOStreamPropertyDeckLocal" },
		{ "cuec"_4cc, "kCMIOStreamPropertyDeckCueing" },
		{ "ipls"_4cc, "kCMIOStreamPropertyInitialPresentationTimeStampForLinkedAndSyncedAudio" },
		{ "sonp"_4cc, "kCMIOStreamPropertyScheduledOutputNotificationProc" },
		{ "prfd"_4cc, "kCMIOStreamPropertyPreferredFormatDescription" },
		{ "prfr"_4cc, "kCMIOStreamPropertyPreferredFrameRate" },
		// controls
		{ "cscp"_4cc, "kCMIOControlPropertyScope" },
		{ "celm"_4cc, "kCMIOControlPropertyElement" },
		{ "cvar"_4cc, "kCMIOControlPropertyVariant" },
		{ "bcvl"_4cc, "kCMIOBooleanControlPropertyValue" },
		{ "scci"_4cc, "kCMIOSelectorControlPropertyCurrentItem" },
		{ "scai"_4cc, "kCMIOSelectorControlPropertyAvailableItems" },
		{ "scin"_4cc, "kCMIOSelectorControlPropertyItemName" },
		{ "fcam"_4cc, "kCMIOFeatureControlPropertyAutomaticManual" },
		{ "fcna"_4cc, "kCMIOFeatureControlPropertyAbsoluteNative" },
		{ "fctn"_4cc, "kCMIOFeatureControlPropertyTune" },
		{ "fcnv"_4cc, "kCMIOFeatureControlPropertyNativeValue" },
		{ "fcav"_4cc, "kCMIOFeatureControlPropertyAbsoluteValue" },
		{ "fcnr"_4cc, "kCMIOFeatureControlPropertyNativeRange" },
		{ "fcar"_4cc, "kCMIOFeatureControlPropertyAbsoluteRange" },
		{ "fn2a"_4cc, "kCMIOFeatureControlPropertyConvertNativeToAbsolute" },
		{ "fa2n"_4cc, "kCMIOFeatureControlPropertyConvertAbsoluteToNative" },
		{ "fcun"_4cc, "kCMIOFeatureControlPropertyAbsoluteUnitName" },
	};
	// Every call after the first reuses the same map, so lookups do no allocation for the table
	// itself.
	return *names;
}

} // namespace

// Used only for log text, so an unknown selector still yields a line instead of failing.
std::string StringFromPropertySelector(CMIOObjectPropertySelector selector)
{
	const auto &names = SelectorNames();
	auto found = names.find(selector);
	// A known selector returns its stored constant name, converted to std::string.
	if (found != names.end())
		return found->second;
	// Each byte is printed as a character, lowest byte first. For example, 0x64636261 gives
	// "Unknown selector: abcd", because 0x61 is 'a' and 0x64 is 'd'. Bytes that are not printable
	// go out as raw characters.
	return fmt::format("Unknown selector: {:c}{:c}{:c}{:c}", char(selector & 0xff), char((selector >> 8) & 0xff),
			   char((selector >> 16) & 0xff), char((selector >> 24) & 0xff));
}

// HardwarePlugIn_ObjectGetPropertyData uses this to choose how it logs a value. Listed selectors
// are logged by describing a CF reference, and every other selector is logged as its first 32
// bits.
bool IsBridgedTypeForSelector(CMIOObjectPropertySelector selector)
{
	switch (selector) {
	case "lccn"_4cc:
	case "lchn"_4cc:
	case "lcnn"_4cc:
	case "lmak"_4cc:
	case "lnam"_4cc:
	case "muid"_4cc:
	case "pft "_4cc:
	case "pfta"_4cc:
	case "pmcl"_4cc:
	case "uid "_4cc:
		return true;
	// Any selector missing from the list, known to the name table or not, is treated as plain
	// data.
	default:
		return false;
	}
}
