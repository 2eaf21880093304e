#pragma once

#include <cstdint>

namespace kel::platform {

// The host clock: nanoseconds of CLOCK_MONOTONIC. Its time base is 1/1, so
// host ticks and nanoseconds are the same.
uint64_t hostTimeNanos();

} // namespace kel::platform
