#pragma once

// The host clock as a driver sees it: ticks of mach_absolute_time() with the
// time base from mach_timebase_info() (1/1 here: a tick is a nanosecond).

#include <stdint.h>

typedef struct mach_timebase_info_data_t {
	uint32_t numer;
	uint32_t denom;
} mach_timebase_info_data_t;

uint64_t mach_absolute_time(void);
int mach_timebase_info(mach_timebase_info_data_t *info);

// Test builds let the audio server run its plug-ins on a clock of its own:
// when the loading program exports this C function and it answers non-zero,
// its value is the host clock.
#define KEL_AUDIO_SERVER_CLOCK_SYMBOL "KelAudioServer_VirtualHostTime"
typedef int (*KelAudioServerClockFunction)(uint64_t *now);
