/*
 * UUID objects built from sixteen bytes, from byte parameters interned as immortal constants, or
 * parsed from 36-character text. They can be turned back into bytes or into uppercase text.
 */
#include "Types.h"

#include <cctype>
#include <map>
#include <mutex>

__CFUUID::__CFUUID(const std::array<uint8_t, 16> &value)
	: Object(type()), bytes(value)
{
}

bool __CFUUID::equals(const Object &other) const
{
	return bytes == static_cast<const __CFUUID &>(other).bytes;
}

std::string __CFUUID::describe() const
{
	static const char digits[] = "0123456789ABCDEF";
	std::string text;
	for (size_t i = 0; i < bytes.size(); ++i) {
		// Dashes go before bytes 4, 6, 8 and 10, giving groups of 8, 4, 4, 4 and 12 hex digits, 36
		// characters in all. Each byte writes its high nibble first.
		if (i == 4 || i == 6 || i == 8 || i == 10)
			text.push_back('-');
		text.push_back(digits[bytes[i] >> 4]);
		text.push_back(digits[bytes[i] & 15]);
	}
	return text;
}

CFTypeID __CFUUID::type()
{
	static const CFTypeID id = kel::cf::registerType("CFUUID");
	return id;
}

CFTypeID CFUUIDGetTypeID(void)
{
	return __CFUUID::type();
}

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3,
					 uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b7,
					 uint8_t b8, uint8_t b9, uint8_t b10, uint8_t b11,
					 uint8_t b12, uint8_t b13, uint8_t b14, uint8_t b15)
{
	static std::mutex mutex;
	static auto &constants = *new std::map<std::array<uint8_t, 16>, __CFUUID *>; // lives until exit
	const std::array<uint8_t, 16> bytes{ b0, b1, b2, b3, b4, b5, b6, b7,
					     b8, b9, b10, b11, b12, b13, b14, b15 };
	std::lock_guard lock(mutex);
	// One immortal object per byte pattern, so repeated calls with the same bytes return the same
	// pointer.
	auto &slot = constants[bytes];
	if (!slot) {
		slot = new __CFUUID(bytes);
		slot->makeImmortal();
	}
	return slot;
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes b)
{
	return new __CFUUID({ b.byte0, b.byte1, b.byte2, b.byte3, b.byte4, b.byte5, b.byte6, b.byte7,
			      b.byte8, b.byte9, b.byte10, b.byte11, b.byte12, b.byte13, b.byte14, b.byte15 });
}

CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef, CFStringRef string)
{
	const std::string text = textOf(string);
	// A wrong length is refused at once. This also covers NULL and non-string references, since
	// textOf gives an empty string for them.
	if (text.size() != 36)
		return nullptr;
	std::array<uint8_t, 16> bytes{};
	size_t out = 0;
	for (size_t i = 0; i < text.size();) {
		// Dashes are required at text positions 8, 13, 18 and 23. Every other pair must be hex
		// digits of either case, filling bytes in order, so exactly 16 bytes are written.
		if (i == 8 || i == 13 || i == 18 || i == 23) {
			if (text[i] != '-')
				return nullptr;
			++i;
			continue;
		}
		if (!std::isxdigit((unsigned char)text[i]) || !std::isxdigit((unsigned char)text[i + 1]))
			return nullptr;
		bytes[out++] = uint8_t(std::stoi(text.substr(i, 2), nullptr, 16));
		i += 2;
	}
	// Returns a new object each time, never the interned constant, even when the bytes are equal.
	return new __CFUUID(bytes);
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid)
{
	CFUUIDBytes result{};
	auto object = kel::cf::cast<__CFUUID>(uuid, __CFUUID::type());
	if (!object)
		return result;
	const auto &b = object->bytes;
	result = { b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7],
		   b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15] };
	return result;
}

CFStringRef CFUUIDCreateString(CFAllocatorRef allocator, CFUUIDRef uuid)
{
	auto object = kel::cf::cast<__CFUUID>(uuid, __CFUUID::type());
	if (!object)
		return nullptr;
	// The caller owns the returned string and must release it.
	return CFStringCreateWithCString(allocator, object->describe().c_str(), kCFStringEncodingUTF8);
}
