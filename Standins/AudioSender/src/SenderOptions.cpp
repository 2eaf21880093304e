/*
 * Reads sender settings from the arguments, then a mode from KEL_AUDIO_SENDER_MODE, and reports
 * whether the result is in range.
 */
#include "SenderOptions.h"

#include <cstdlib>
#include <limits>
#include <map>

namespace {

// A whole number that a 16-bit sample can hold, else nothing.
std::optional<int16_t> sampleValue(const char *text)
{
	// For example, "40000" is above the 16-bit maximum and "12x" leaves text unread, so both give
	// nothing.
	char *end = nullptr;
	const long value = std::strtol(text, &end, 10);
	if (end == text || *end != '\0' || value < std::numeric_limits<int16_t>::min() ||
	    value > std::numeric_limits<int16_t>::max())
		return std::nullopt;
	return int16_t(value);
}

} // namespace

bool parseSenderOptions(int argc, char **argv, SenderOptions &options)
{
	for (int i = 1; i < argc; i++) {
		const std::string argument = argv[i];
		// --tone is the only flag that takes no value.
		if (argument == "--tone") {
			options.tone = true;
			continue;
		}
		// Every other flag needs a following value, or parsing fails.
		if (i + 1 >= argc)
			return false;
		const char *value = argv[++i];
		// Numeric values are not checked here. Text that is no number reads as 0, which the final
		// range check refuses for rate, block frames and first frame. An unknown flag fails, and
		// so does a --sample-value that is not a 16-bit whole number.
		if (argument == "--host")
			options.host = value;
		else if (argument == "--port")
			options.port = value;
		else if (argument == "--rate")
			options.rate = std::strtod(value, nullptr);
		else if (argument == "--block-frames")
			options.blockFrames = std::strtoul(value, nullptr, 10);
		else if (argument == "--blocks")
			options.blocks = std::strtoull(value, nullptr, 10);
		else if (argument == "--first-frame")
			options.firstFrame = std::strtoull(value, nullptr, 10);
		else if (argument == "--connect-timeout-ms")
			options.connectTimeoutMs = std::atoi(value);
		else if (argument == "--linger-ms")
			options.lingerMs = std::atoi(value);
		else if (argument == "--report")
			options.report = value;
		else if (argument == "--pace")
			options.pace = value;
		else if (argument == "--sample-value" && sampleValue(value))
			options.sampleValue = sampleValue(value);
		else
			return false;
	}

	static const std::map<std::string, SenderMode> modes = {
		{ "normal", SenderMode::Normal },
		{ "invalid-marker", SenderMode::InvalidMarker },
		{ "short-body", SenderMode::ShortBody },
		{ "cut-body", SenderMode::CutBody },
		{ "no-ack-read", SenderMode::NoAckRead },
		{ "second-sender", SenderMode::SecondSender },
		{ "burst-close", SenderMode::BurstClose },
		{ "burst-reset", SenderMode::BurstReset },
		{ "burst-cut", SenderMode::BurstCut },
	};
	// An unset or empty variable keeps the mode already in options; an unknown name fails.
	if (const char *mode = std::getenv("KEL_AUDIO_SENDER_MODE"); mode && *mode) {
		auto found = modes.find(mode);
		if (found == modes.end())
			return false;
		options.mode = found->second;
	}
	// For example, a rate of 48000 with 480 block frames and a first frame of 1 passes, while a
	// rate of 7999 or 0 block frames fails.
	return options.rate >= 8000 && options.rate <= 192000 && options.blockFrames > 0 &&
	       options.blockFrames <= 48000 && options.firstFrame >= 1;
}
