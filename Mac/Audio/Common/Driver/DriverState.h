#pragma once

// Process-wide state of the audio driver: its fixed objects, the reference
// handed to the host, and the values its properties report.

#include <AudioServer/AudioServerPlugIn.h>

#include <atomic>
#include <mutex>

class AudioProvider;

// Fixed object IDs; no object is created or destroyed at run time.
enum : AudioObjectID {
	kObjectID_PlugIn = kAudioObjectPlugInObject,
	kObjectID_Box = 2,
	kObjectID_Device = 3,
	kObjectID_Stream_Input = 4,
	kObjectID_Volume_Input_Master = 5,
	kObjectID_Mute_Input_Master = 6,
	kObjectID_DataSource_Input_Master = 7,
	kObjectID_Stream_Output = 8,
	kObjectID_Volume_Output_Master = 9,
	kObjectID_Mute_Output_Master = 10,
	kObjectID_DataSource_Output_Master = 11,
	kObjectID_DataDestination_PlayThru_Master = 12,
};

inline constexpr UInt32 kDevice_ZeroTimeStampPeriod = 16384;
inline constexpr UInt32 kBytesPerFrame = 4;
inline constexpr UInt32 kChannelCount = 2;
inline constexpr UInt32 kBitsPerChannel = 16;
inline constexpr Float64 kSampleRate44100 = 44100.0;
inline constexpr Float64 kSampleRate48000 = 48000.0;

inline constexpr const char *kBox_UID = "KELAudioBox_UID2";
inline constexpr const char *kDevice_UID = "KELAudioDevice_UID2";
inline constexpr const char *kDevice_ModelUID = "KELAudioDevice_ModelUID2";
inline constexpr const char *kBoxAcquiredKey = "box acquired";

extern AudioServerPlugInDriverInterface gAudioServerPlugInDriverInterface;
extern AudioServerPlugInDriverInterface *gAudioServerPlugInDriverInterfacePtr;
extern AudioServerPlugInDriverRef gAudioServerPlugInDriverRef;

extern UInt32 gPlugIn_RefCount;
extern AudioServerPlugInHostRef gPlugIn_Host;
extern std::mutex gPlugIn_StateMutex;

extern bool gBox_Acquired;
extern CFStringRef gBox_Name;
extern Float64 gDevice_SampleRate;
// Written under both gPlugIn_StateMutex and gDevice_IOMutex (see
// setHostTicksPerFrame); the zero time stamp reads it under the latter.
extern Float64 gDevice_HostTicksPerFrame;
extern bool gStream_Input_IsActive;
extern bool gStream_Output_IsActive;
extern Float32 gVolume_Input_Master_Value;
extern Float32 gVolume_Output_Master_Value;
extern bool gMute_Input_Master_Value;
extern bool gMute_Output_Master_Value;
extern UInt32 gDataSource_Input_Master_Value;
extern UInt32 gDataSource_Output_Master_Value;
extern UInt32 gDataDestination_PlayThru_Master_Value;

// I/O state (guarded by gPlugIn_StateMutex, time stamps by gDevice_IOMutex).
extern UInt64 gDevice_IOIsRunning;
extern UInt64 gDevice_NumberTimeStamps;
extern Float64 gDevice_AnchorSampleTime;
extern UInt64 gDevice_AnchorHostTime;
extern std::mutex gDevice_IOMutex;

// The provider while I/O runs. The I/O thread reads it without a lock;
// StopIO clears it and waits until no I/O call is inside before it deletes
// the provider.
extern std::atomic<AudioProvider *> gQuenClient;
extern std::atomic<UInt32> gDevice_IOCallsInFlight;

// Whether the driver reference is ours.
inline bool isOurDriver(const void *driver)
{
	return driver != nullptr && driver == gAudioServerPlugInDriverRef;
}

// Host clock ticks per frame at the given rate.
Float64 hostTicksPerFrame(Float64 sampleRate);
// Sets gDevice_HostTicksPerFrame for the rate, under gDevice_IOMutex: an I/O
// cycle that overlaps a stop may still read it for the zero time stamp.
void setHostTicksPerFrame(Float64 sampleRate);

// The stream format at the given rate.
AudioStreamBasicDescription streamFormat(Float64 sampleRate);
