/*
 * Checks each zero time stamp against the last one it accepted: the period, then the seed, the
 * order of times and the host time for a repeated sample time. A rejected stamp returns a message
 * and is not kept.
 */
#include <AudioServer/ZeroTimeStampCheck.h>

#include <cmath>

namespace kel::audioserver {

std::optional<std::string> ZeroTimeStampCheck::check(Float64 sampleTime, UInt64 hostTime, UInt64 seed)
{
	const std::string stamp = "zero time stamp (" + std::to_string(sampleTime) + ", " + std::to_string(hostTime) +
				  ", seed " + std::to_string(seed) + ")";
	// A period of 0 turns this off; with 4096, a sample time of 8192 passes and 4097 fails.
	if (period_ > 0 && std::fmod(sampleTime, Float64(period_)) != 0)
		return stamp + " is not on a period of " + std::to_string(period_) + " frames";
	if (seen_) {
		const std::string previous = " after (" + std::to_string(sampleTime_) + ", " +
					     std::to_string(hostTime_) + ", seed " + std::to_string(seed_) + ")";
		if (seed != seed_)
			return stamp + ": the seed changed while the timeline ran on" + previous;
		if (sampleTime < sampleTime_ || hostTime < hostTime_)
			return stamp + " went back" + previous;
		if (sampleTime == sampleTime_ && hostTime != hostTime_)
			return stamp + " gives another host time for the same sample time" + previous;
	}
	seen_ = true;
	sampleTime_ = sampleTime;
	hostTime_ = hostTime;
	seed_ = seed;
	return std::nullopt;
}

} // namespace kel::audioserver
