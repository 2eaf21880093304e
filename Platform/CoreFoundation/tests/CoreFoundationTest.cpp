/*
 * Tests of the CoreFoundation layer through its public calls: retain counts under the create rule,
 * interned constants, string validation and conversion, UUID parsing and formatting, number
 * conversions, and bundle resource lookup in a temporary folder.
 */
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string text(CFStringRef string)
{
	char buffer[256];
	return CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<none>";
}

std::string pathOf(CFURLRef url)
{
	uint8_t buffer[4096];
	return CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer)
		? reinterpret_cast<char *>(buffer) : "<none>";
}

TEST(CoreFoundation, CreateRuleAndRetainCounts)
{
	CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, "Zemi", kCFStringEncodingUTF8);
	ASSERT_NE(string, nullptr);
	// A newly created string starts with one reference, owned by the caller.
	EXPECT_EQ(CFGetRetainCount(string), 1);
	CFRetain(string);
	EXPECT_EQ(CFGetRetainCount(string), 2);

	// An array keeps its own reference to every value.
	const void *values[] = { string };
	CFArrayRef array = CFArrayCreate(kCFAllocatorDefault, values, 1, &kCFTypeArrayCallBacks);
	EXPECT_EQ(CFGetRetainCount(string), 3);
	EXPECT_EQ(CFArrayGetCount(array), 1);
	EXPECT_EQ(CFArrayGetValueAtIndex(array, 0), string);
	// An index past the end yields NULL rather than failing.
	EXPECT_EQ(CFArrayGetValueAtIndex(array, 1), nullptr);
	CFRelease(array);
	EXPECT_EQ(CFGetRetainCount(string), 2);
	CFRelease(string);
	// One reference is still held here, so the string is still readable.
	EXPECT_EQ(text(string), "Zemi");
	CFRelease(string);

	// Constant strings are shared and survive any release.
	CFStringRef constant = CFSTR("CMIOMinimalSample Plugin");
	EXPECT_EQ(constant, CFSTR("CMIOMinimalSample Plugin"));
	// The release is ignored for an immortal constant, so its text still reads back.
	CFRelease(constant);
	EXPECT_EQ(text(constant), "CMIOMinimalSample Plugin");
}

TEST(CoreFoundation, Strings)
{
	// Invalid UTF-8 and unknown encodings make no string.
	EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xff\xfe", kCFStringEncodingUTF8), nullptr);
	// A lead byte with no continuation byte is refused.
	EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xc3", kCFStringEncodingUTF8), nullptr);
	// An encoding value that is neither ASCII nor UTF-8.
	EXPECT_EQ(CFStringCreateWithCString(nullptr, "abc", 0x1234), nullptr);

	CFStringRef string = CFStringCreateWithCString(nullptr, "K\xc3\xa4mera", kCFStringEncodingUTF8);
	ASSERT_NE(string, nullptr);
	EXPECT_TRUE(CFEqual(string, CFSTR("K\xc3\xa4mera")));
	EXPECT_FALSE(CFEqual(string, CFSTR("Kamera")));

	// A buffer one byte short is refused and left untouched past its end.
	char buffer[8] = { 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x' };
	// The text is 7 bytes and needs 8 with its terminator.
	EXPECT_FALSE(CFStringGetCString(string, buffer, 7, kCFStringEncodingUTF8));
	EXPECT_EQ(buffer[7], 'x');
	EXPECT_TRUE(CFStringGetCString(string, buffer, 8, kCFStringEncodingUTF8));
	// The two-byte letter has bytes above 0x7F, so ASCII output is refused.
	EXPECT_FALSE(CFStringGetCString(string, buffer, 8, kCFStringEncodingASCII));
	EXPECT_EQ(CFStringCompare(CFSTR("a"), CFSTR("b"), 0), kCFCompareLessThan);
	CFRelease(string);
}

TEST(CoreFoundation, UuidsByBytesAndText)
{
	CFUUIDRef type = CFUUIDGetConstantUUIDWithBytes(nullptr, 0x30, 0x01, 0x0C, 0x1C, 0x93, 0xBF, 0x11, 0xD8,
							0x8B, 0x5B, 0x00, 0x0A, 0x95, 0xAF, 0x9C, 0x6A);
	// The same bytes give the same interned object.
	EXPECT_EQ(type, CFUUIDGetConstantUUIDWithBytes(nullptr, 0x30, 0x01, 0x0C, 0x1C, 0x93, 0xBF, 0x11, 0xD8,
						       0x8B, 0x5B, 0x00, 0x0A, 0x95, 0xAF, 0x9C, 0x6A));
	CFStringRef string = CFUUIDCreateString(nullptr, type);
	EXPECT_EQ(text(string), "30010C1C-93BF-11D8-8B5B-000A95AF9C6A");

	// Lowercase text parses to the same bytes as the uppercase form.
	CFUUIDRef parsed = CFUUIDCreateFromString(nullptr, CFSTR("30010c1c-93bf-11d8-8b5b-000a95af9c6a"));
	ASSERT_NE(parsed, nullptr);
	// Parsing makes a new object, distinct from the constant yet equal to it.
	EXPECT_NE(parsed, type);
	EXPECT_TRUE(CFEqual(parsed, type));

	CFUUIDBytes bytes = CFUUIDGetUUIDBytes(parsed);
	// Flipping the low bit of the last byte makes a different UUID.
	bytes.byte15 ^= 1;
	CFUUIDRef other = CFUUIDCreateFromUUIDBytes(nullptr, bytes);
	EXPECT_FALSE(CFEqual(other, type));
	// Objects of different types are never equal.
	EXPECT_FALSE(CFEqual(type, string));

	// Three refusals: a dash missing at position 8 while the length is still 36, a non-hex digit,
	// and the empty string.
	for (const char *bad : { "30010C1C93BF-11D8-8B5B-000A95AF9C6A0", "30010C1C-93BF-11D8-8B5B-000A95AF9C6G", "" }) {
		CFStringRef badText = CFStringCreateWithCString(nullptr, bad, kCFStringEncodingUTF8);
		EXPECT_EQ(CFUUIDCreateFromString(nullptr, badText), nullptr) << bad;
		CFRelease(badText);
	}
	CFRelease(other);
	CFRelease(parsed);
	CFRelease(string);
}

TEST(CoreFoundation, NumbersAndBooleans)
{
	const int32_t thirty = 30;
	// A 32-bit 30 reads back both as 30.0 and as an 8-bit 30.
	CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &thirty);
	double real = 0;
	EXPECT_TRUE(CFNumberGetValue(number, kCFNumberFloat64Type, &real));
	EXPECT_EQ(real, 30.0);
	int8_t small = 0;
	EXPECT_TRUE(CFNumberGetValue(number, kCFNumberSInt8Type, &small));
	EXPECT_EQ(small, 30);

	const int64_t big = 1000;
	CFNumberRef large = CFNumberCreate(nullptr, kCFNumberSInt64Type, &big);
	// 1000 does not fit in 8 bits, so the conversion reports failure.
	EXPECT_FALSE(CFNumberGetValue(large, kCFNumberSInt8Type, &small));

	const double fraction = 2.5;
	CFNumberRef rate = CFNumberCreate(nullptr, kCFNumberFloat64Type, &fraction);
	int32_t whole = 0;
	// Reading 2.5 as a 32-bit integer reports false, yet the test expects 2 to be written.
	EXPECT_FALSE(CFNumberGetValue(rate, kCFNumberSInt32Type, &whole));
	EXPECT_EQ(whole, 2);

	const double thirtyReal = 30.0;
	CFNumberRef same = CFNumberCreate(nullptr, kCFNumberFloat64Type, &thirtyReal);
	// Equality holds across integer and float types when the values are the same.
	EXPECT_TRUE(CFEqual(number, same));
	// A NULL value pointer makes no number.
	EXPECT_EQ(CFNumberCreate(nullptr, kCFNumberSInt32Type, nullptr), nullptr);

	EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
	EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
	EXPECT_EQ(CFGetTypeID(kCFBooleanTrue), CFBooleanGetTypeID());
	for (CFTypeRef object : { (CFTypeRef)number, (CFTypeRef)large, (CFTypeRef)rate, (CFTypeRef)same })
		CFRelease(object);
}

TEST(CoreFoundation, BundleResources)
{
	// The bundle of a loaded module is the folder it was loaded from.
	CFBundleRef own = CFBundleGetBundleContainingAddress(reinterpret_cast<const void *>(&pathOf));
	ASSERT_NE(own, nullptr);
	CFURLRef ownUrl = CFBundleCopyBundleURL(own);
	const auto exe = std::filesystem::canonical("/proc/self/exe");
	// Its URL is the folder of the running executable, with a trailing slash because it names a
	// directory.
	EXPECT_EQ(pathOf(ownUrl), exe.parent_path().string() + "/");
	CFRelease(ownUrl);

	// The temporary folder comes from the environment, and the test stops if it is not set.
	const char *root = std::getenv("KEL_TEST_TMP_ROOT");
	ASSERT_NE(root, nullptr);
	const std::filesystem::path folder = std::filesystem::path(root) / "bundle";
	std::filesystem::create_directories(folder / "Resources");
	// A directory with a resource-like name, used later to check that lookups reject directories.
	std::filesystem::create_directories(folder / "folder.icns");
	std::ofstream(folder / "DeviceIcon.icns") << "icon";
	std::ofstream(folder / "Resources" / "Other.png") << "png";

	CFStringRef path = CFStringCreateWithCString(nullptr, folder.c_str(), kCFStringEncodingUTF8);
	// The final true marks the path as a directory.
	CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, true);
	CFBundleRef bundle = CFBundleCreate(nullptr, url);
	ASSERT_NE(bundle, nullptr);

	CFURLRef icon = CFBundleCopyResourceURL(bundle, CFSTR("DeviceIcon.icns"), nullptr, nullptr);
	ASSERT_NE(icon, nullptr);
	EXPECT_EQ(pathOf(icon), (folder / "DeviceIcon.icns").string());
	// Giving the name and type separately finds the same file as the full name.
	CFURLRef typed = CFBundleCopyResourceURL(bundle, CFSTR("DeviceIcon"), CFSTR("icns"), nullptr);
	EXPECT_TRUE(CFEqual(icon, typed));
	// The last argument names a subfolder to search.
	CFURLRef nested = CFBundleCopyResourceURL(bundle, CFSTR("Other.png"), nullptr, CFSTR("Resources"));
	EXPECT_NE(nested, nullptr);

	// Missing files, folders and names that leave the bundle give nothing.
	EXPECT_EQ(CFBundleCopyResourceURL(bundle, CFSTR("Missing.icns"), nullptr, nullptr), nullptr);
	EXPECT_EQ(CFBundleCopyResourceURL(bundle, CFSTR("folder.icns"), nullptr, nullptr), nullptr);
	// Names and subfolders that climb out with .. are refused even when the target exists.
	EXPECT_EQ(CFBundleCopyResourceURL(bundle, CFSTR("../bundle/DeviceIcon.icns"), nullptr, nullptr), nullptr);
	EXPECT_EQ(CFBundleCopyResourceURL(bundle, CFSTR("Other.png"), nullptr, CFSTR("..")), nullptr);

	for (CFTypeRef object : { (CFTypeRef)icon, (CFTypeRef)typed, (CFTypeRef)nested, (CFTypeRef)bundle,
				  (CFTypeRef)url, (CFTypeRef)path })
		CFRelease(object);
}

} // namespace
