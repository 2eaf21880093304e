/*
 * Defines, at compile time, the audio server's status codes, fixed object IDs, class IDs, property
 * scopes, property selectors and stream format values as constants. Most are built by AudioFourCC
 * from AudioTypes.h, which packs four characters big-endian into one UInt32. Each anonymous enum
 * has a fixed underlying type, so its constants take the typedef that a plug-in entry point or
 * record field expects. The file holds no state and calls nothing.
 */
#pragma once

// Status codes, classes, scopes and property selectors of the audio server,
// as four-character codes.

#include <AudioServer/AudioTypes.h>

// Status codes.
enum : OSStatus {
	// Zero means success. Every other code here is four ASCII characters, so its top byte is below
	// 0x80 and the OSStatus is positive; for example, "!siz" packs to 0x2173697A.
	kAudioHardwareNoError = 0,
	kAudioHardwareNotRunningError = OSStatus(AudioFourCC("stop")),
	kAudioHardwareUnspecifiedError = OSStatus(AudioFourCC("what")),
	kAudioHardwareUnknownPropertyError = OSStatus(AudioFourCC("who?")),
	kAudioHardwareBadPropertySizeError = OSStatus(AudioFourCC("!siz")),
	kAudioHardwareIllegalOperationError = OSStatus(AudioFourCC("nope")),
	kAudioHardwareBadObjectError = OSStatus(AudioFourCC("!obj")),
	kAudioHardwareUnsupportedOperationError = OSStatus(AudioFourCC("unop")),
	kAudioDeviceUnsupportedFormatError = OSStatus(AudioFourCC("!dat")),
};

// Fixed object IDs and elements.
enum : AudioObjectID {
	// Object ID 0 names no object, and 1 is the fixed ID of the plug-in object itself.
	kAudioObjectUnknown = 0,
	kAudioObjectPlugInObject = 1,
};
enum : AudioObjectPropertyElement {
	kAudioObjectPropertyElementMain = 0,
};

// Classes.
enum : AudioClassID {
	kAudioObjectClassID = AudioFourCC("aobj"),
	kAudioPlugInClassID = AudioFourCC("aplg"),
	kAudioBoxClassID = AudioFourCC("abox"),
	kAudioDeviceClassID = AudioFourCC("adev"),
	kAudioStreamClassID = AudioFourCC("astr"),
	kAudioLevelControlClassID = AudioFourCC("levl"),
	kAudioVolumeControlClassID = AudioFourCC("vlme"),
	kAudioBooleanControlClassID = AudioFourCC("togl"),
	kAudioMuteControlClassID = AudioFourCC("mute"),
	kAudioSelectorControlClassID = AudioFourCC("slct"),
	kAudioDataSourceControlClassID = AudioFourCC("dsrc"),
	kAudioDataDestinationControlClassID = AudioFourCC("dest"),
};

// Scopes.
enum : AudioObjectPropertyScope {
	// Scopes are four-character codes, not small integers, so a scope of zero matches none of
	// them.
	kAudioObjectPropertyScopeGlobal = AudioFourCC("glob"),
	kAudioObjectPropertyScopeInput = AudioFourCC("inpt"),
	kAudioObjectPropertyScopeOutput = AudioFourCC("outp"),
	kAudioObjectPropertyScopePlayThrough = AudioFourCC("ptru"),
};

// Selectors shared by every object.
enum : AudioObjectPropertySelector {
	kAudioObjectPropertyBaseClass = AudioFourCC("bcls"),
	kAudioObjectPropertyClass = AudioFourCC("clas"),
	kAudioObjectPropertyOwner = AudioFourCC("stdv"),
	kAudioObjectPropertyName = AudioFourCC("lnam"),
	kAudioObjectPropertyModelName = AudioFourCC("lmod"),
	kAudioObjectPropertyManufacturer = AudioFourCC("lmak"),
	kAudioObjectPropertyElementName = AudioFourCC("lchn"),
	kAudioObjectPropertyOwnedObjects = AudioFourCC("ownd"),
	kAudioObjectPropertyIdentify = AudioFourCC("iden"),
	kAudioObjectPropertySerialNumber = AudioFourCC("snum"),
	kAudioObjectPropertyFirmwareVersion = AudioFourCC("fwvn"),
	kAudioObjectPropertyControlList = AudioFourCC("ctrl"),
	kAudioObjectPropertyCustomPropertyInfoList = AudioFourCC("cust"),
};

// Plug-in.
enum : AudioObjectPropertySelector {
	kAudioPlugInPropertyBoxList = AudioFourCC("box#"),
	kAudioPlugInPropertyTranslateUIDToBox = AudioFourCC("uidb"),
	kAudioPlugInPropertyDeviceList = AudioFourCC("dev#"),
	kAudioPlugInPropertyTranslateUIDToDevice = AudioFourCC("uidd"),
	kAudioPlugInPropertyResourceBundle = AudioFourCC("rsrc"),
};

// Box.
enum : AudioObjectPropertySelector {
	kAudioBoxPropertyBoxUID = AudioFourCC("buid"),
	kAudioBoxPropertyTransportType = AudioFourCC("tran"),
	kAudioBoxPropertyHasAudio = AudioFourCC("bhau"),
	kAudioBoxPropertyHasVideo = AudioFourCC("bhvi"),
	kAudioBoxPropertyHasMIDI = AudioFourCC("bhmi"),
	kAudioBoxPropertyIsProtected = AudioFourCC("bpro"),
	kAudioBoxPropertyAcquired = AudioFourCC("bxon"),
	kAudioBoxPropertyAcquisitionFailed = AudioFourCC("bxof"),
	kAudioBoxPropertyDeviceList = AudioFourCC("bdv#"),
};

// Device.
enum : AudioObjectPropertySelector {
	kAudioDevicePropertyDeviceUID = AudioFourCC("uid "),
	kAudioDevicePropertyModelUID = AudioFourCC("muid"),
	// This has the same code as kAudioBoxPropertyTransportType. A switch over selectors can hold
	// only one case for the value, so a handler has to tell a box from a device by its object, not
	// by the selector alone.
	kAudioDevicePropertyTransportType = AudioFourCC("tran"),
	kAudioDevicePropertyRelatedDevices = AudioFourCC("akin"),
	kAudioDevicePropertyClockDomain = AudioFourCC("clkd"),
	kAudioDevicePropertyDeviceIsAlive = AudioFourCC("livn"),
	kAudioDevicePropertyDeviceIsRunning = AudioFourCC("goin"),
	kAudioDevicePropertyIsHidden = AudioFourCC("hidn"),
	kAudioDevicePropertyIcon = AudioFourCC("icon"),
	kAudioDevicePropertyAvailableNominalSampleRates = AudioFourCC("nsr#"),
	kAudioDevicePropertyNominalSampleRate = AudioFourCC("nsrt"),
	kAudioDevicePropertyZeroTimeStampPeriod = AudioFourCC("ring"),
	kAudioDevicePropertyStreams = AudioFourCC("stm#"),
	kAudioDevicePropertyDeviceCanBeDefaultDevice = AudioFourCC("dflt"),
	kAudioDevicePropertyDeviceCanBeDefaultSystemDevice = AudioFourCC("sflt"),
	kAudioDevicePropertyLatency = AudioFourCC("ltnc"),
	kAudioDevicePropertySafetyOffset = AudioFourCC("saft"),
	kAudioDevicePropertyPreferredChannelsForStereo = AudioFourCC("dch2"),
	kAudioDevicePropertyPreferredChannelLayout = AudioFourCC("srnd"),
};

// Stream.
enum : AudioObjectPropertySelector {
	kAudioStreamPropertyIsActive = AudioFourCC("sact"),
	kAudioStreamPropertyDirection = AudioFourCC("sdir"),
	kAudioStreamPropertyTerminalType = AudioFourCC("term"),
	kAudioStreamPropertyStartingChannel = AudioFourCC("schn"),
	// This shares its code with kAudioDevicePropertyLatency, so the stream and device requests are
	// told apart the same way.
	kAudioStreamPropertyLatency = AudioFourCC("ltnc"),
	kAudioStreamPropertyVirtualFormat = AudioFourCC("sfmt"),
	kAudioStreamPropertyPhysicalFormat = AudioFourCC("pft "),
	kAudioStreamPropertyAvailableVirtualFormats = AudioFourCC("sfma"),
	kAudioStreamPropertyAvailablePhysicalFormats = AudioFourCC("pfta"),
};

// Controls.
enum : AudioObjectPropertySelector {
	kAudioControlPropertyScope = AudioFourCC("cscp"),
	kAudioControlPropertyElement = AudioFourCC("celm"),
	kAudioLevelControlPropertyScalarValue = AudioFourCC("lcsv"),
	kAudioLevelControlPropertyDecibelValue = AudioFourCC("lcdv"),
	kAudioLevelControlPropertyDecibelRange = AudioFourCC("lcdr"),
	kAudioLevelControlPropertyConvertScalarToDecibels = AudioFourCC("lcsd"),
	kAudioLevelControlPropertyConvertDecibelsToScalar = AudioFourCC("lcds"),
	kAudioBooleanControlPropertyValue = AudioFourCC("bcvl"),
	kAudioSelectorControlPropertyAvailableItems = AudioFourCC("scai"),
	kAudioSelectorControlPropertyCurrentItem = AudioFourCC("scci"),
	kAudioSelectorControlPropertyItemName = AudioFourCC("scin"),
};

// Values.
enum : UInt32 {
	// One enum mixes four-character codes, flag bits and small numbers, and repeats are allowed: 1
	// is both kAudioFormatFlagIsFloat and kAudioChannelLabel_Left. The value alone does not say
	// which meaning applies.
	kAudioDeviceTransportTypeVirtual = AudioFourCC("virt"),
	kAudioStreamTerminalTypeMicrophone = AudioFourCC("micr"),
	kAudioStreamTerminalTypeSpeaker = AudioFourCC("spkr"),
	kAudioFormatLinearPCM = AudioFourCC("lpcm"),
	// Format flags are single bits that are ORed together; a packed float format is
	// kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked, which is 0x9.
	kAudioFormatFlagIsFloat = 1u << 0,
	kAudioFormatFlagIsBigEndian = 1u << 1,
	kAudioFormatFlagIsSignedInteger = 1u << 2,
	kAudioFormatFlagIsPacked = 1u << 3,
	// Tag 0 means the channels are listed one by one in the mChannelDescriptions of an
	// AudioChannelLayout. A stereo layout with this tag therefore takes 12 + 20 × 2 = 52 bytes.
	kAudioChannelLayoutTag_UseChannelDescriptions = 0,
	kAudioChannelLabel_Left = 1,
	kAudioChannelLabel_Right = 2,
	kAudioServerPlugInCustomPropertyDataTypeCFString = AudioFourCC("cfst"),
	kAudioServerPlugInCustomPropertyDataTypeCFPropertyList = AudioFourCC("plst"),
};

// One entry of a custom property list.
typedef struct AudioServerPlugInCustomPropertyInfo {
	AudioObjectPropertySelector mSelector;
	UInt32 mPropertyDataType;
	UInt32 mQualifierDataType;
} AudioServerPlugInCustomPropertyInfo;

// Three UInt32 fields leave no padding, so a list of n entries takes exactly 12 n bytes.
static_assert(sizeof(AudioServerPlugInCustomPropertyInfo) == 12, "custom property entry is 12 bytes");
