#pragma once

// Follows a device's zero time stamps through one period of I/O, as the
// audio server relies on them: they never go back, they lie on whole
// periods, one sample time has one host time, and the seed stays the same
// while the timeline is unbroken (from StartIO to StopIO).

#include <AudioServer/AudioTypes.h>

#include <optional>
#include <string>

namespace kel::audioserver {

class ZeroTimeStampCheck
{
public:
	explicit ZeroTimeStampCheck(UInt32 period = 0) : period_(period) {}

	// Empty when the stamp follows the ones before it; else what is wrong.
	std::optional<std::string> check(Float64 sampleTime, UInt64 hostTime, UInt64 seed);

private:
	UInt32 period_;
	bool seen_ = false;
	Float64 sampleTime_ = 0;
	UInt64 hostTime_ = 0;
	UInt64 seed_ = 0;
};

} // namespace kel::audioserver
