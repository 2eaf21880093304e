/*
 * Defines the driver's process-wide state with its starting values and derives the two values that
 * depend on the sample rate: host clock ticks per frame and the stream format.
 */
#include "DriverState.h"

#include <AudioServer/MachTime.h>

UInt32 gPlugIn_RefCount = 0;
AudioServerPlugInHostRef gPlugIn_Host = nullptr;
std::mutex gPlugIn_StateMutex;

// Starts true and stays so unless Initialize finds a stored flag that says otherwise.
bool gBox_Acquired = true;
CFStringRef gBox_Name = nullptr;
Float64 gDevice_SampleRate = kSampleRate48000;
// Zero until Initialize or a rate change calls setHostTicksPerFrame.
Float64 gDevice_HostTicksPerFrame = 0.0;
bool gStream_Input_IsActive = true;
bool gStream_Output_IsActive = true;
Float32 gVolume_Input_Master_Value = 0.0f;
Float32 gVolume_Output_Master_Value = 0.0f;
bool gMute_Input_Master_Value = false;
bool gMute_Output_Master_Value = false;
UInt32 gDataSource_Input_Master_Value = 0;
UInt32 gDataSource_Output_Master_Value = 0;
UInt32 gDataDestination_PlayThru_Master_Value = 0;

UInt64 gDevice_IOIsRunning = 0;
UInt64 gDevice_NumberTimeStamps = 0;
Float64 gDevice_AnchorSampleTime = 0.0;
UInt64 gDevice_AnchorHostTime = 0;
std::mutex gDevice_IOMutex;

std::atomic<AudioProvider *> gQuenClient{ nullptr };
std::atomic<UInt32> gDevice_IOCallsInFlight{ 0 };

Float64 hostTicksPerFrame(Float64 sampleRate)
{
	// Starts at 1/1, so a failed query leaves a one-to-one ratio instead of a zero denominator.
	mach_timebase_info_data_t timeBase{ 1, 1 };
	mach_timebase_info(&timeBase);
	// Turns nanoseconds per frame into host ticks; with a 1/1 timebase at 48000 Hz this gives 1e9
	// / 48000 ≈ 20833.33 ticks per frame.
	return Float64(timeBase.denom) / Float64(timeBase.numer) * 1000000000.0 / sampleRate;
}

void setHostTicksPerFrame(Float64 sampleRate)
{
	const Float64 ticks = hostTicksPerFrame(sampleRate);
	std::lock_guard lock(gDevice_IOMutex);
	gDevice_HostTicksPerFrame = ticks;
}

AudioStreamBasicDescription streamFormat(Float64 sampleRate)
{
	AudioStreamBasicDescription format{};
	format.mSampleRate = sampleRate;
	format.mFormatID = kAudioFormatLinearPCM;
	// Two signed 16-bit channels, packed, make the 4 bytes per frame of kBytesPerFrame.
	format.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
	format.mBytesPerPacket = kBytesPerFrame;
	// Linear PCM carries one frame per packet, so bytes per packet equals bytes per frame.
	format.mFramesPerPacket = 1;
	format.mBytesPerFrame = kBytesPerFrame;
	format.mChannelsPerFrame = kChannelCount;
	format.mBitsPerChannel = kBitsPerChannel;
	format.mReserved = 0;
	return format;
}
