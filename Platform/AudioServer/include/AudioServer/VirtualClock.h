#pragma once

// A host clock that the stand-in audio server sets by hand, so that tests
// can step a driver's timeline exactly. Drivers built for tests read it
// through mach_absolute_time() while it is on.

#include <cstdint>

namespace kel::audioserver::virtualclock {

void enable(uint64_t now);
void set(uint64_t now);
void advance(uint64_t ticks);
uint64_t now();
void disable();

} // namespace kel::audioserver::virtualclock
