#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kel::platform {

// The event log level that the plug-ins take from the marker file: nothing
// when no file stands at path (the log stays off), its decimal content when
// it holds one, 0 when it holds no number, and 2 when it cannot be read,
// which includes anything that openOwnedFile refuses. Never blocks.
std::optional<uint32_t> markerLogLevel(const std::string &path);

} // namespace kel::platform
