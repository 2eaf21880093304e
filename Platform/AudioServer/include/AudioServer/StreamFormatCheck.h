#pragma once

// What the stand-in audio server accepts as a stream format: it hands the
// driver buffers in the stream's own format and converts nothing.

#include <AudioServer/AudioTypes.h>

#include <optional>
#include <string>

namespace kel::audioserver {

// Empty when the server can drive a stream in this format: linear PCM of
// signed integers of 16 to 32 bits, packed, in the host's byte order, one
// frame a packet. Otherwise the reason it cannot.
std::optional<std::string> unsupportedFormat(const AudioStreamBasicDescription &format);

// Whether two formats are the same in every field.
bool sameFormat(const AudioStreamBasicDescription &a, const AudioStreamBasicDescription &b);

// "48000 Hz, 2 channels, 16 bits" and the like.
std::string describeFormat(const AudioStreamBasicDescription &format);

// A four-character code as text, for messages.
std::string fourCC(UInt32 code);

} // namespace kel::audioserver
