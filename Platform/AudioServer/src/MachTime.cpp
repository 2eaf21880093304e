/*
 * Answers Mach time calls. Test builds first ask a clock function that the loading program may
 * export; otherwise the host clock's nanoseconds are returned, which is why the timebase is 1/1.
 */
#include <AudioServer/MachTime.h>

#include <kel/platform/HostClock.h>

#ifdef KEL_TEST_BUILD
#include <dlfcn.h>
#endif

namespace {

#ifdef KEL_TEST_BUILD
// The loading program's clock, looked up once.
KelAudioServerClockFunction serverClock()
{
	// Looked up on the first call only, and null when no such symbol is exported.
	static const KelAudioServerClockFunction function = reinterpret_cast<KelAudioServerClockFunction>(
		dlsym(RTLD_DEFAULT, KEL_AUDIO_SERVER_CLOCK_SYMBOL));
	return function;
}
#endif

} // namespace

uint64_t mach_absolute_time(void)
{
#ifdef KEL_TEST_BUILD
	uint64_t now = 0;
	if (KelAudioServerClockFunction function = serverClock(); function && function(&now))
		return now;
#endif
	return kel::platform::hostTimeNanos();
}

int mach_timebase_info(mach_timebase_info_data_t *info)
{
	if (!info)
		return 1;
	info->numer = 1;
	info->denom = 1;
	return 0;
}
