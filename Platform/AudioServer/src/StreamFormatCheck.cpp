/*
 * Accepts only packed, signed-integer linear PCM that is neither float nor big-endian, at 16, 24
 * or 32 bits with one frame a packet. It answers a reason text for the first rule broken and
 * nullopt otherwise. The helpers compare descriptions field by field and render descriptions and
 * four-character codes for fault messages.
 */
#include <AudioServer/StreamFormatCheck.h>

#include <AudioServer/AudioHardware.h>

namespace kel::audioserver {

std::optional<std::string> unsupportedFormat(const AudioStreamBasicDescription &format)
{
	if (format.mFormatID != kAudioFormatLinearPCM)
		return "the format is " + fourCC(format.mFormatID) + ", not linear PCM";
	// Written as a negation so that a NaN rate is rejected too.
	if (!(format.mSampleRate > 0))
		return "the sample rate is not positive";
	const UInt32 needed = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
	if ((format.mFormatFlags & needed) != needed ||
	    (format.mFormatFlags & (kAudioFormatFlagIsFloat | kAudioFormatFlagIsBigEndian)) != 0)
		return "the samples are not packed signed integers in the host's byte order (flags " +
		       std::to_string(format.mFormatFlags) + ")";
	// Only 16, 24 and 32 pass.
	if (format.mBitsPerChannel < 16 || format.mBitsPerChannel > 32 || format.mBitsPerChannel % 8 != 0)
		return std::to_string(format.mBitsPerChannel) + " bits a sample";
	if (format.mChannelsPerFrame == 0)
		return "no channels";
	// For example, 2 channels of 16 bits need 4 bytes a frame, and 6 channels of 32 bits need 24.
	if (format.mBytesPerFrame != format.mChannelsPerFrame * format.mBitsPerChannel / 8)
		return std::to_string(format.mBytesPerFrame) + " bytes a frame for " +
		       std::to_string(format.mChannelsPerFrame) + " channels of " +
		       std::to_string(format.mBitsPerChannel) + " bits";
	if (format.mFramesPerPacket != 1 || format.mBytesPerPacket != format.mBytesPerFrame)
		return "a packet is not one frame";
	return std::nullopt;
}

bool sameFormat(const AudioStreamBasicDescription &a, const AudioStreamBasicDescription &b)
{
	// Every field counts, mReserved included, and rates must be exactly equal.
	return a.mSampleRate == b.mSampleRate && a.mFormatID == b.mFormatID && a.mFormatFlags == b.mFormatFlags &&
	       a.mBytesPerPacket == b.mBytesPerPacket && a.mFramesPerPacket == b.mFramesPerPacket &&
	       a.mBytesPerFrame == b.mBytesPerFrame && a.mChannelsPerFrame == b.mChannelsPerFrame &&
	       a.mBitsPerChannel == b.mBitsPerChannel && a.mReserved == b.mReserved;
}

std::string describeFormat(const AudioStreamBasicDescription &format)
{
	// The rate is truncated to whole hertz, so 44100.0 prints as 44100.
	return std::to_string(long(format.mSampleRate)) + " Hz, " + std::to_string(format.mChannelsPerFrame) +
	       " channels, " + std::to_string(format.mBitsPerChannel) + " bits";
}

std::string fourCC(UInt32 code)
{
	std::string text = "'";
	// Takes the most significant byte first and shows any byte outside printable ASCII as '?':
	// 0x41424301 gives 'ABC?'.
	for (int shift = 24; shift >= 0; shift -= 8) {
		const char c = char((code >> shift) & 0xFF);
		text += (c >= 0x20 && c < 0x7F) ? c : '?';
	}
	return text + "'";
}

} // namespace kel::audioserver
