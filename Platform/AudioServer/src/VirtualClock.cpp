#include <AudioServer/MachTime.h>
#include <AudioServer/VirtualClock.h>

#include <atomic>

namespace {
std::atomic<bool> gEnabled{ false };
std::atomic<uint64_t> gNow{ 0 };
} // namespace

namespace kel::audioserver::virtualclock {

void enable(uint64_t now)
{
	gNow = now;
	gEnabled = true;
}

void set(uint64_t now)
{
	gNow = now;
}

void advance(uint64_t ticks)
{
	gNow += ticks;
}

uint64_t now()
{
	return gNow;
}

void disable()
{
	gEnabled = false;
}

} // namespace kel::audioserver::virtualclock

// Looked up by drivers built for tests (see MachTime.h). The program that
// links this must export its symbols (ENABLE_EXPORTS).
extern "C" __attribute__((visibility("default"), used)) int KelAudioServer_VirtualHostTime(uint64_t *now)
{
	if (!gEnabled)
		return 0;
	*now = gNow;
	return 1;
}
