/*
 * Immutable UTF-8 or ASCII string objects. Creation validates the bytes, constants are interned
 * per text as immortal objects, and the accessors read the stored bytes. A NULL or non-string
 * reference reads as empty or fails.
 */
#include "Types.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Decodes each lead byte with its continuation bytes and rejects overlong forms, surrogates and
// values past U+10FFFF. For example, C3 A4 gives (0x03 << 6) | 0x24 = 0xE4, which is at least
// 0x80, so it passes.
bool validUtf8(const std::string &text)
{
	size_t i = 0;
	while (i < text.size()) {
		const unsigned char c = text[i];
		size_t extra = 0;
		uint32_t value = 0;
		if (c < 0x80) {
			++i;
			continue;
		} else if ((c & 0xe0) == 0xc0) {
			extra = 1;
			value = c & 0x1f;
		} else if ((c & 0xf0) == 0xe0) {
			extra = 2;
			value = c & 0x0f;
		} else if ((c & 0xf8) == 0xf0) {
			extra = 3;
			value = c & 0x07;
		} else {
			return false;
		}
		// The last continuation byte sits at i + extra, so that index must be below size. A lone
		// C3 at the end fails here.
		if (i + extra >= text.size())
			return false;
		for (size_t k = 1; k <= extra; ++k) {
			const unsigned char next = text[i + k];
			if ((next & 0xc0) != 0x80)
				return false;
			value = (value << 6) | (next & 0x3f);
		}
		static const uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
		// For example, C0 80 decodes to 0, which is below the two-byte minimum of 0x80, so it is
		// refused as overlong.
		if (value < smallest[extra] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
			return false;
		i += extra + 1;
	}
	return true;
}

} // namespace

__CFString::__CFString(std::string value)
	: Object(type()), text(std::move(value))
{
}

bool __CFString::equals(const Object &other) const
{
	return text == static_cast<const __CFString &>(other).text;
}

CFTypeID __CFString::type()
{
	static const CFTypeID id = kel::cf::registerType("CFString");
	return id;
}

std::string textOf(CFStringRef string)
{
	auto object = kel::cf::cast<__CFString>(string, __CFString::type());
	return object ? object->text : std::string();
}

CFTypeID CFStringGetTypeID(void)
{
	return __CFString::type();
}

CFStringRef __CFStringMakeConstantString(const char *text)
{
	static std::mutex mutex;
	// The map is allocated and never freed, so interned strings stay reachable during static
	// destruction. NULL text shares the empty string's slot.
	static auto &constants = *new std::map<std::string, __CFString *>; // lives until exit
	std::lock_guard lock(mutex);
	auto &slot = constants[text ? text : ""];
	if (!slot) {
		slot = new __CFString(text ? text : "");
		// Because the object is immortal, CFRelease on a constant leaves it usable, and every
		// caller passing the same text gets this pointer.
		slot->makeImmortal();
	}
	return slot;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char *text, CFStringEncoding encoding)
{
	if (!text)
		return nullptr;
	std::string value(text);
	// Only ASCII and UTF-8 are accepted; any other encoding gives NULL.
	if (encoding == kCFStringEncodingASCII) {
		for (unsigned char c : value)
			if (c >= 0x80)
				return nullptr;
	} else if (encoding != kCFStringEncodingUTF8 || !validUtf8(value)) {
		return nullptr;
	}
	return new __CFString(std::move(value));
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef string)
{
	auto object = kel::cf::cast<__CFString>(string, __CFString::type());
	return object ? new __CFString(object->text) : nullptr;
}

CFIndex CFStringGetLength(CFStringRef string)
{
	// Counts bytes, not characters, so a letter stored as two UTF-8 bytes counts twice.
	return CFIndex(textOf(string).size());
}

Boolean CFStringGetCString(CFStringRef string, char *buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
	auto object = kel::cf::cast<__CFString>(string, __CFString::type());
	if (!object || !buffer || bufferSize <= 0)
		return false;
	if (encoding != kCFStringEncodingUTF8 && encoding != kCFStringEncodingASCII)
		return false;
	if (encoding == kCFStringEncodingASCII)
		for (unsigned char c : object->text)
			if (c >= 0x80)
				return false;
	// The terminator needs a byte too: 7 bytes of text need a bufferSize of 8. A refusal writes
	// nothing to buffer.
	if (object->text.size() + 1 > size_t(bufferSize))
		return false;
	std::memcpy(buffer, object->text.c_str(), object->text.size() + 1);
	return true;
}

const char *CFStringGetCStringPtr(CFStringRef string, CFStringEncoding)
{
	auto object = kel::cf::cast<__CFString>(string, __CFString::type());
	// The encoding is ignored. The pointer stays valid while the object lives, because text is
	// const.
	return object ? object->text.c_str() : nullptr;
}

CFComparisonResult CFStringCompare(CFStringRef first, CFStringRef second, unsigned long)
{
	// Byte-wise order from std::string::compare. Options are ignored, and NULL compares as empty.
	const int order = textOf(first).compare(textOf(second));
	return order < 0 ? kCFCompareLessThan : order > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo;
}
