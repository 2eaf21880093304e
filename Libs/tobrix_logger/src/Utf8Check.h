#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tobrix_logger::detail {

// Where a text stops being valid UTF-8.
struct Utf8Error {
	size_t validUpTo;		// number of leading bytes that are valid
	std::optional<size_t> badLength;	// length of the bad sequence; none when
						// the text ends inside a sequence
};

// Checks for well-formed UTF-8: no overlong forms, no surrogates, nothing
// above U+10FFFF.
std::optional<Utf8Error> findUtf8Error(std::string_view text);

// One-line description of the error, for standard output.
std::string describe(const Utf8Error &error);

} // namespace tobrix_logger::detail
