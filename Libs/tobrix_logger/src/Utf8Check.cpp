/*
 * Checks UTF-8 one sequence at a time. An ASCII byte advances by one. A lead byte fixes the
 * sequence width and a narrowed range for the second byte, which rules out overlong forms,
 * surrogates and values above the Unicode limit. The later bytes need only be continuation bytes.
 * The first failure gives the count of valid leading bytes, plus the bad length, or none when the
 * text ends inside a sequence. describe turns that result into one line.
 */
#include "Utf8Check.h"

#include <cstdint>

namespace tobrix_logger::detail {

namespace {

bool isContinuation(uint8_t byte)
{
	return (byte & 0xc0) == 0x80;
}

} // namespace

std::optional<Utf8Error> findUtf8Error(std::string_view text)
{
	const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
	const size_t size = text.size();
	size_t i = 0;

	while (i < size) {
		const uint8_t lead = bytes[i];
		if (lead < 0x80) {
			i++;
			continue;
		}

		size_t width;
		uint8_t low = 0x80, high = 0xbf;	// allowed range of the second byte
		if (lead >= 0xc2 && lead <= 0xdf) {
			width = 2;
		} else if (lead >= 0xe0 && lead <= 0xef) {
			width = 3;
			if (lead == 0xe0)
				low = 0xa0;		// overlong
			else if (lead == 0xed)
				high = 0x9f;		// surrogates
		} else if (lead >= 0xf0 && lead <= 0xf4) {
			width = 4;
			if (lead == 0xf0)
				low = 0x90;		// overlong
			else if (lead == 0xf4)
				high = 0x8f;		// above U+10FFFF
		} else {
			return Utf8Error{ i, 1 };
		}

		/* Count the bytes of the sequence that are right, up to the first wrong one. */
		size_t good = 1;
		// Only the second byte gets the narrowed range. For example, a three-byte lead with a good
		// second byte followed by an ASCII byte stops at good = 2, so the bad length is 2.
		if (i + 1 < size && bytes[i + 1] >= low && bytes[i + 1] <= high) {
			good = 2;
			while (good < width && i + good < size && isContinuation(bytes[i + good]))
				good++;
		}
		if (good == width) {
			i += width;
			continue;
		}
		// A sequence cut short by the end of the text, not by a wrong byte, has no bad length.
		if (i + good == size)
			return Utf8Error{ i, std::nullopt };
		return Utf8Error{ i, good };
	}
	return std::nullopt;
}

std::string describe(const Utf8Error &error)
{
	if (!error.badLength)
		return "invalid UTF-8: incomplete byte sequence after " +
		       std::to_string(error.validUpTo) + " valid bytes";
	return "invalid UTF-8: bad sequence of " + std::to_string(*error.badLength) +
	       " bytes after " + std::to_string(error.validUpTo) + " valid bytes";
}

} // namespace tobrix_logger::detail
