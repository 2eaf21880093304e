// Every object's properties as the audio server reads them: presence by
// scope and element, settable flags, sizes, values, list truncation and the
// size errors.

#include "DriverTestSupport.h"

#include <cstring>
#include <variant>

using namespace audiotest;

namespace {

using Bytes = std::vector<uint8_t>;

template<typename T>
Bytes bytesOf(std::initializer_list<T> values)
{
	// Appends the raw bytes of each value, in order and in the machine's byte order, so an
	// expected answer compares byte for byte with what the driver wrote.
	Bytes bytes;
	for (const T &value : values) {
		const auto *raw = reinterpret_cast<const uint8_t *>(&value);
		bytes.insert(bytes.end(), raw, raw + sizeof(T));
	}
	return bytes;
}

Bytes ids(std::initializer_list<UInt32> values)
{
	return bytesOf<UInt32>(values);
}

Bytes code(const char (&text)[5])
{
	// A four-character code, answered by the driver as a single UInt32.
	return ids({ AudioFourCC(text) });
}

Bytes format(Float64 rate)
{
	// The fields follow AudioStreamBasicDescription order: rate, format id, flags 12, 4 bytes per
	// packet, 1 frame per packet, 4 bytes per frame, 2 channels, 16 bits per channel and a
	// reserved 0. That makes 40 bytes.
	AudioStreamBasicDescription description{ rate, AudioFourCC("lpcm"), 12, 4, 1, 4, 2, 16, 0 };
	Bytes bytes(sizeof(description));
	std::memcpy(bytes.data(), &description, sizeof(description));
	return bytes;
}

Bytes rangedFormat(Float64 rate)
{
	// A ranged description is the 40-byte format followed by a minimum and maximum rate, both
	// equal to the rate, for 56 bytes in all.
	Bytes bytes = format(rate);
	Bytes range = bytesOf<Float64>({ rate, rate });
	bytes.insert(bytes.end(), range.begin(), range.end());
	return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
	Bytes all;
	for (const Bytes &part : parts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

// What a get answers: exact bytes, or a string reference with this text.
struct Text {
	// A string answer is a CFStringRef, so the test compares its text rather than its bytes.
	const char *text;
};
using Answer = std::variant<Bytes, Text>;

struct PropertyCase {
	const char *name;
	AudioObjectID object;
	AudioObjectPropertyAddress address;
	// A list answer is cut to the whole items that fit in this many bytes; a single value that
	// does not fit gives a size error instead.
	UInt32 buffer; // bytes offered to the get
	OSStatus status;
	Answer answer;
	const char *qualifier = nullptr; // a string qualifier, when any
};

std::string fourcc(UInt32 value)
{
	// Takes the most significant byte first, so a code built by AudioFourCC reads back as its four
	// characters in trace messages.
	return { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
}

const AudioObjectPropertyScope kGlobal = kAudioObjectPropertyScopeGlobal;
const AudioObjectPropertyScope kInput = kAudioObjectPropertyScopeInput;
const AudioObjectPropertyScope kOutput = kAudioObjectPropertyScopeOutput;
const AudioObjectPropertyScope kPlayThrough = kAudioObjectPropertyScopePlayThrough;

AudioObjectPropertyAddress at(const char (&selector)[5], AudioObjectPropertyScope scope = kGlobal,
			      UInt32 element = 0)
{
	// Global scope and element 0 unless given, which is where most of these properties live.
	return { AudioFourCC(selector), scope, element };
}

const std::vector<PropertyCase> &getCases()
{
	// A status of 0 is kAudioHardwareNoError. Worked cuts: 4 bytes hold one owned id, and 2 bytes
	// hold none, so the list is empty. 12 bytes hold 3 control ids. 20 bytes hold one 16-byte rate
	// range. 100 bytes hold one 56-byte ranged format, and 112 hold two. The channel layout is a
	// 12-byte header plus two 20-byte channel descriptions, 52 bytes, so 51 bytes are refused. UID
	// translation takes its qualifier string and answers the matching id, or 0 when nothing
	// matches.
	static const std::vector<PropertyCase> cases = {
		// Plug-in
		{ "plug-in owns box and device", 1, at("ownd"), 64, 0, ids({ 2, 3 }) },
		{ "plug-in owned list cut to the buffer", 1, at("ownd"), 4, 0, ids({ 2 }) },
		{ "plug-in box list", 1, at("box#"), 64, 0, ids({ 2 }) },
		{ "plug-in device list", 1, at("dev#"), 64, 0, ids({ 3 }) },
		{ "plug-in list with no room is empty", 1, at("dev#"), 2, 0, Bytes{} },
		{ "plug-in manufacturer", 1, at("lmak"), 8, 0, Text{ "Apple Inc." } },
		{ "plug-in resource bundle", 1, at("rsrc"), 8, 0, Text{ "" } },
		{ "plug-in value needs room", 1, at("clas"), 3, kAudioHardwareBadPropertySizeError, Bytes{} },
		{ "custom property list", 1, at("cust"), 12, 0,
		  concat({ code("PCst"), code("cfst"), code("plst") }) },
		{ "custom property", 1, at("PCst"), 8, 0, Text{ "NullAudio PlugIn Custom Property" }, "any" },
		{ "custom property without qualifier", 1, at("PCst"), 8, kAudioHardwareBadPropertySizeError, Bytes{} },
		{ "device UID to device", 1, at("uidd"), 4, 0, ids({ 3 }), "KELAudioDevice_UID2" },
		{ "other UID to no device", 1, at("uidd"), 4, 0, ids({ 0 }), "KELAudioDevice_UID" },
		{ "box UID to box", 1, at("uidb"), 4, 0, ids({ 2 }), "KELAudioBox_UID2" },
		{ "device UID is not a box", 1, at("uidb"), 4, 0, ids({ 0 }), "KELAudioDevice_UID2" },
		{ "UID translation without qualifier", 1, at("uidd"), 4, kAudioHardwareBadPropertySizeError, Bytes{} },
		{ "UID translation without room", 1, at("uidb"), 2, kAudioHardwareBadPropertySizeError, Bytes{},
		  "KELAudioBox_UID2" },
		{ "plug-in unknown selector", 1, at("zzzz"), 4, kAudioHardwareUnknownPropertyError, Bytes{} },
		// Box
		{ "box model", 2, at("lmod"), 8, 0, Text{ "Null Model" } },
		{ "box serial number", 2, at("snum"), 8, 0, Text{ "00000001" } },
		{ "box firmware", 2, at("fwvn"), 8, 0, Text{ "1.0" } },
		{ "box UID", 2, at("buid"), 8, 0, Text{ "KELAudioBox_UID2" } },
		{ "box transport", 2, at("tran"), 4, 0, code("virt") },
		{ "box has audio", 2, at("bhau"), 4, 0, ids({ 1 }) },
		{ "box has no video", 2, at("bhvi"), 4, 0, ids({ 0 }) },
		{ "box has no MIDI", 2, at("bhmi"), 4, 0, ids({ 0 }) },
		{ "box not protected", 2, at("bpro"), 4, 0, ids({ 0 }) },
		{ "box identify", 2, at("iden"), 4, 0, ids({ 0 }) },
		{ "box acquired", 2, at("bxon"), 4, 0, ids({ 1 }) },
		{ "box acquisition never failed", 2, at("bxof"), 4, 0, ids({ 0 }) },
		{ "box owns nothing", 2, at("ownd"), 64, 0, Bytes{} },
		{ "box device list", 2, at("bdv#"), 4, 0, ids({ 3 }) },
		{ "box device list needs room", 2, at("bdv#"), 2, kAudioHardwareBadPropertySizeError, Bytes{} },
		// Device
		{ "device name", 3, at("lnam"), 8, 0, Text{ "DeviceName" } },
		{ "device manufacturer", 3, at("lmak"), 8, 0, Text{ "ManufacturerName" } },
		{ "device owns nine objects", 3, at("ownd"), 64, 0, ids({ 4, 5, 6, 7, 8, 9, 10, 11, 12 }) },
		{ "device input objects", 3, at("ownd", kInput), 64, 0, ids({ 4, 5, 6, 7 }) },
		{ "device output objects", 3, at("ownd", kOutput), 64, 0, ids({ 8, 9, 10, 11 }) },
		{ "device play-through objects", 3, at("ownd", kPlayThrough), 64, 0, Bytes{} },
		{ "device controls", 3, at("ctrl"), 64, 0, ids({ 5, 6, 7, 9, 10, 11, 12 }) },
		{ "device controls cut to 12 bytes", 3, at("ctrl"), 12, 0, ids({ 5, 6, 7 }) },
		{ "main element name", 3, at("lchn", kGlobal, 0), 8, 0, Text{ "MasterElementName" } },
		{ "left element name", 3, at("lchn", kGlobal, 1), 8, 0, Text{ "LeftElementName" } },
		{ "right element name", 3, at("lchn", kGlobal, 2), 8, 0, Text{ "RightElementName" } },
		{ "other element name", 3, at("lchn", kGlobal, 5), 8, 0, Text{ "unknown" } },
		{ "device UID", 3, at("uid "), 8, 0, Text{ "KELAudioDevice_UID2" } },
		{ "model UID", 3, at("muid"), 8, 0, Text{ "KELAudioDevice_ModelUID2" } },
		{ "device transport", 3, at("tran"), 4, 0, code("virt") },
		{ "related devices", 3, at("akin"), 4, 0, ids({ 3 }) },
		{ "clock domain", 3, at("clkd"), 4, 0, ids({ 0 }) },
		{ "device alive", 3, at("livn"), 4, 0, ids({ 1 }) },
		{ "device not running", 3, at("goin"), 4, 0, ids({ 0 }) },
		{ "device not hidden", 3, at("hidn"), 4, 0, ids({ 0 }) },
		{ "sample rates", 3, at("nsr#"), 32, 0, bytesOf<Float64>({ 44100, 44100, 48000, 48000 }) },
		{ "sample rates cut to one range", 3, at("nsr#"), 20, 0, bytesOf<Float64>({ 44100, 44100 }) },
		{ "nominal rate", 3, at("nsrt"), 8, 0, bytesOf<Float64>({ 48000 }) },
		{ "nominal rate needs 8 bytes", 3, at("nsrt"), 4, kAudioHardwareBadPropertySizeError, Bytes{} },
		{ "zero time stamp period", 3, at("ring"), 4, 0, ids({ 16384 }) },
		{ "input stream only", 3, at("stm#"), 64, 0, ids({ 4 }) },
		{ "streams in input scope", 3, at("stm#", kInput), 64, 0, ids({ 4 }) },
		{ "no output stream", 3, at("stm#", kOutput), 64, 0, Bytes{} },
		{ "can be default", 3, at("dflt", kInput), 4, 0, ids({ 1 }) },
		{ "can be system default", 3, at("sflt", kInput), 4, 0, ids({ 1 }) },
		{ "device latency", 3, at("ltnc", kInput), 4, 0, ids({ 0 }) },
		{ "safety offset", 3, at("saft", kInput), 4, 0, ids({ 0 }) },
		{ "stereo channels", 3, at("dch2", kInput), 8, 0, ids({ 1, 2 }) },
		{ "channel layout", 3, at("srnd", kInput), 64, 0,
		  concat({ ids({ 0, 0, 2 }), ids({ 1, 0 }), bytesOf<Float32>({ 0, 0, 0 }), ids({ 2, 0 }),
			   bytesOf<Float32>({ 0, 0, 0 }) }) },
		{ "channel layout needs 52 bytes", 3, at("srnd", kInput), 51, kAudioHardwareBadPropertySizeError,
		  Bytes{} },
		// Streams
		{ "input stream name", 4, at("lnam"), 8, 0, Text{ "InputStreamName" } },
		{ "output stream name", 8, at("lnam"), 8, 0, Text{ "OutputStreamName" } },
		{ "input stream active", 4, at("sact"), 4, 0, ids({ 1 }) },
		{ "input direction", 4, at("sdir"), 4, 0, ids({ 1 }) },
		{ "output direction", 8, at("sdir"), 4, 0, ids({ 0 }) },
		{ "microphone", 4, at("term"), 4, 0, code("micr") },
		{ "speaker", 8, at("term"), 4, 0, code("spkr") },
		{ "starting channel", 4, at("schn"), 4, 0, ids({ 1 }) },
		{ "stream latency", 8, at("ltnc"), 4, 0, ids({ 0 }) },
		{ "virtual format of 40 bytes", 4, at("sfmt"), 40, 0, format(48000) },
		{ "physical format", 8, at("pft "), 64, 0, format(48000) },
		{ "format needs 40 bytes", 4, at("sfmt"), 39, kAudioHardwareBadPropertySizeError, Bytes{} },
		{ "available formats", 4, at("sfma"), 112, 0, concat({ rangedFormat(44100), rangedFormat(48000) }) },
		{ "available formats cut to one", 4, at("pfta"), 100, 0, rangedFormat(44100) },
		{ "stream owns nothing", 4, at("ownd"), 64, 0, Bytes{} },
		// Controls
		{ "input volume scope", 5, at("cscp"), 4, 0, code("inpt") },
		{ "output volume scope", 9, at("cscp"), 4, 0, code("outp") },
		{ "volume element", 5, at("celm"), 4, 0, ids({ 0 }) },
		{ "volume at load", 9, at("lcsv"), 4, 0, bytesOf<Float32>({ 0 }) },
		{ "volume in decibels at load", 9, at("lcdv"), 4, 0, bytesOf<Float32>({ -96 }) },
		{ "decibel range", 5, at("lcdr"), 16, 0, bytesOf<Float64>({ -96, 6 }) },
		{ "input mute scope", 6, at("cscp"), 4, 0, code("inpt") },
		{ "output mute scope", 10, at("cscp"), 4, 0, code("outp") },
		{ "mute at load", 10, at("bcvl"), 4, 0, ids({ 0 }) },
		{ "input source scope", 7, at("cscp"), 4, 0, code("inpt") },
		{ "output source scope", 11, at("cscp"), 4, 0, code("outp") },
		{ "play-through scope", 12, at("cscp"), 4, 0, code("ptru") },
		{ "selector items", 7, at("scai"), 64, 0, Bytes{} },
		{ "selector current item", 7, at("scci"), 4, 0, ids({ 0 }) },
		{ "selector item name never answered", 12, at("scin"), 8, kAudioHardwareBadPropertySizeError,
		  Bytes{} },
		{ "volume has no mute value", 5, at("bcvl"), 4, kAudioHardwareUnknownPropertyError, Bytes{} },
	};
	return cases;
}

TEST(AudioProperties, GetAnswers)
{
	for (const PropertyCase &c : getCases()) {
		SCOPED_TRACE(c.name);
		// The qualifier is passed as the address of the CFStringRef, with the size of that
		// pointer, so the driver reads a string reference from the qualifier data.
		CFStringRef qualifier = c.qualifier ? CFStringCreateWithCString(nullptr, c.qualifier,
										kCFStringEncodingUTF8)
						    : nullptr;
		Bytes data;
		const OSStatus status = host().getData(c.object, c.address, c.buffer, data, qualifier ? &qualifier : nullptr,
						       qualifier ? sizeof(qualifier) : 0);
		EXPECT_EQ(status, c.status);
		if (status == kAudioHardwareNoError) {
			if (const Bytes *bytes = std::get_if<Bytes>(&c.answer)) {
				EXPECT_EQ(data, *bytes);
			} else {
				// The driver writes a CFStringRef into the buffer, so exactly one pointer's worth
				// of bytes comes back. That pointer is copied out and its UTF-8 text is compared.
				ASSERT_EQ(data.size(), sizeof(CFStringRef));
				CFStringRef answer;
				std::memcpy(&answer, data.data(), sizeof(answer));
				ASSERT_NE(answer, nullptr);
				EXPECT_STREQ(CFStringGetCStringPtr(answer, kCFStringEncodingUTF8), std::get<Text>(c.answer).text);
			}
		}
		// The qualifier came from a Create call, so this test owns it and releases it.
		if (qualifier)
			CFRelease(qualifier);
	}
}

// Sizes answered before a get agree with the answers: a whole list when the
// buffer had room for it, a cut one otherwise.
TEST(AudioProperties, SizesMatchAnswers)
{
	for (const PropertyCase &c : getCases()) {
		// Only unqualified cases that answer plain bytes are checked; strings and qualified
		// lookups are skipped.
		if (c.status != kAudioHardwareNoError || c.qualifier || !std::holds_alternative<Bytes>(c.answer))
			continue;
		SCOPED_TRACE(c.name);
		UInt32 size = 0;
		ASSERT_EQ(host().dataSize(c.object, c.address, size), kAudioHardwareNoError);
		const size_t answered = std::get<Bytes>(c.answer).size();
		// If the full size fits the offered buffer, the answer must be whole; otherwise it must be
		// shorter. For device controls, the size is 28 but only 12 bytes were offered, and the
		// answer is 12.
		if (size <= c.buffer)
			EXPECT_EQ(answered, size);
		else
			EXPECT_LT(answered, size);
	}
}

TEST(AudioProperties, PresenceAndSettableFlags)
{
	struct Flag {
		AudioObjectID object;
		AudioObjectPropertyAddress address;
		bool has;
		// An empty value means isSettable must answer unknown property rather than a flag.
		std::optional<bool> settable; // nothing: 'who?'
	};
	// Presence depends on scope and element. Device latency and channel layout exist only in input
	// scope, and element names exist for elements 0 to 2 but not 5. A property that is absent in
	// one scope still answers settable false without error, while a selector the object never
	// knows gives unknown property.
	const Flag flags[] = {
		{ 1, at("PCst"), true, true },	    { 1, at("dev#"), true, false },    { 1, at("zzzz"), false, {} },
		{ 2, at("lnam"), true, true },	    { 2, at("iden"), true, true },     { 2, at("bxon"), true, true },
		{ 2, at("buid"), true, false },	    { 2, at("nsrt"), false, {} },      { 3, at("nsrt"), true, true },
		{ 3, at("lnam"), true, false },	    { 3, at("ltnc", kInput), true, false },
		{ 3, at("ltnc", kOutput), false, false },
		{ 3, at("ltnc", kGlobal), false, false },
		{ 3, at("srnd", kInput), true, false },
		{ 3, at("srnd", kOutput), false, false },
		{ 3, at("dflt", kOutput), false, false },
		{ 3, at("lchn", kGlobal, 2), true, false },
		{ 3, at("lchn", kGlobal, 5), false, false },
		{ 4, at("sact"), true, true },	    { 8, at("sfmt"), true, true },     { 4, at("pft "), true, true },
		{ 4, at("sfma"), true, false },	    { 4, at("bcvl"), false, {} },      { 5, at("lcsv"), true, true },
		{ 9, at("lcdv"), true, true },	    { 5, at("lcdr"), true, false },    { 6, at("bcvl"), true, true },
		{ 10, at("lcsv"), false, {} },	    { 7, at("scci"), true, true },     { 12, at("scai"), true, false },
		{ 11, at("scin"), true, false },
	};
	for (const Flag &flag : flags) {
		SCOPED_TRACE(::testing::Message() << flag.object << " '" << fourcc(flag.address.mSelector) << "' scope '"
			     << fourcc(flag.address.mScope) << "' element " << flag.address.mElement);
		EXPECT_EQ(host().hasProperty(flag.object, flag.address), flag.has);
		bool settable = false;
		const OSStatus status = host().isSettable(flag.object, flag.address, settable);
		if (flag.settable) {
			EXPECT_EQ(status, kAudioHardwareNoError);
			EXPECT_EQ(settable, *flag.settable);
		} else {
			EXPECT_EQ(status, kAudioHardwareUnknownPropertyError);
		}
	}
}

TEST(AudioProperties, ConversionsInPlace)
{
	struct Conversion {
		AudioObjectID object;
		const char selector[5];
		Float32 in;
		Float32 out;
	};
	// Each row sends one Float32 through a conversion selector. Going by the rows, 0 and 1 map to
	// -96 and 6 dB, and 0.5 maps to -70.5. Inputs out of range are clamped: 3 gives 6, and -200 dB
	// gives 0.
	const Conversion conversions[] = {
		{ 5, "lcsd", 0.0f, -96.0f }, { 5, "lcsd", 1.0f, 6.0f },	    { 9, "lcsd", 0.5f, -70.5f },
		{ 5, "lcsd", 3.0f, 6.0f },   { 5, "lcds", -200.0f, 0.0f }, { 9, "lcds", 6.0f, 1.0f },
		{ 5, "lcds", -70.5f, 0.5f },
	};
	for (const Conversion &c : conversions) {
		SCOPED_TRACE(::testing::Message() << c.selector << " " << c.in);
		Bytes data = bytesOf<Float32>({ c.in });
		// The same four bytes carry the input in and the converted value out.
		ASSERT_EQ(host().getData(c.object, at(c.selector), 4, data), kAudioHardwareNoError);
		Float32 out;
		std::memcpy(&out, data.data(), 4);
		EXPECT_NEAR(out, c.out, 1e-5);
	}
}

TEST(AudioProperties, DeviceIconIsTheBundleResource)
{
	Bytes data;
	// The icon answer is a CFURLRef, so one pointer's worth of bytes comes back.
	ASSERT_EQ(host().getData(kDevice, at("icon"), 8, data), kAudioHardwareNoError);
	ASSERT_EQ(data.size(), sizeof(CFURLRef));
	CFURLRef url;
	std::memcpy(&url, data.data(), sizeof(url));
	ASSERT_NE(url, nullptr);
	CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
	const std::string text = CFStringGetCStringPtr(path, kCFStringEncodingUTF8);
	const std::string bundle = KEL_AUDIO_PLUGIN_PATH;
	// The expected path is the directory part of the plug-in path, everything before its last '/',
	// followed by /DeviceIcon.icns.
	EXPECT_EQ(text, bundle.substr(0, bundle.rfind('/')) + "/DeviceIcon.icns");
	CFRelease(path);
	CFRelease(url); // the caller's
}

TEST(AudioProperties, SelectorControlsOfferNothingToChoose)
{
	const UInt32 item = 1;
	// The selector has no items, so setting item 1 is an illegal operation, while a 2-byte value
	// fails the size check first. Setting the item list on another selector is unknown property.
	// An item name for item 0 is refused as an illegal operation when 8 bytes are offered and as a
	// size error when only 4 are. The current item still reads 0.
	EXPECT_EQ(host().setValue(7, at("scci"), item), kAudioHardwareIllegalOperationError);
	EXPECT_EQ(host().setData(7, at("scci"), &item, 2), kAudioHardwareBadPropertySizeError);
	EXPECT_EQ(host().setValue(11, at("scai"), item), kAudioHardwareUnknownPropertyError);
	Bytes data;
	const UInt32 qualifier = 0;
	EXPECT_EQ(host().getData(12, at("scin"), 8, data, &qualifier, 4), kAudioHardwareIllegalOperationError);
	EXPECT_EQ(host().getData(12, at("scin"), 4, data, &qualifier, 4), kAudioHardwareBadPropertySizeError);
	UInt32 current = 9;
	EXPECT_EQ(host().getValue(7, at("scci"), current), kAudioHardwareNoError);
	EXPECT_EQ(current, 0u);
}

TEST(AudioProperties, CustomPropertyAcceptsAndKeepsNothing)
{
	CFStringRef qualifier = CFSTR("qualifier");
	CFStringRef value = CFSTR("value");
	// A set needs both a qualifier and a value of pointer size; leaving out the qualifier or
	// passing 4 bytes gives a size error.
	EXPECT_EQ(host().setData(1, at("PCst"), &value, sizeof(value), &qualifier, sizeof(qualifier)),
		  kAudioHardwareNoError);
	EXPECT_EQ(host().setData(1, at("PCst"), &value, sizeof(value)), kAudioHardwareBadPropertySizeError);
	EXPECT_EQ(host().setData(1, at("PCst"), &value, 4, &qualifier, sizeof(qualifier)),
		  kAudioHardwareBadPropertySizeError);
	UInt32 size = 0;
	EXPECT_EQ(host().dataSize(1, at("PCst"), size, &qualifier, sizeof(qualifier)), kAudioHardwareNoError);
	// The size answered is 8, the size of a CFStringRef on a 64-bit build, and a 4-byte qualifier
	// is refused. The device list is present but not settable, so setting it answers unknown
	// property.
	EXPECT_EQ(size, 8u);
	EXPECT_EQ(host().dataSize(1, at("PCst"), size, &qualifier, 4), kAudioHardwareBadPropertySizeError);
	EXPECT_EQ(host().setValue(1, at("dev#"), UInt32(3)), kAudioHardwareUnknownPropertyError);
}

} // namespace
