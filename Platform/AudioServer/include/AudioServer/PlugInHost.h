#pragma once

// The stand-in audio server's side of the plug-in interface: loads a driver
// bundle, offers it a host (storage in memory, a recorder of property
// changes, configuration changes carried out from a thread of its own) and
// drives its properties and its I/O cycle.
//
// It is as strict as a real audio server: it reads property data also into
// a null buffer and into one a byte too small, takes the stream formats from
// the driver, hands 'read' a buffer full of a marker fresh for every buffer
// (see ReadMarker) and 'rite' a buffer of mixed output, and follows the zero
// time stamps. Whatever breaks the rules is recorded as a fault (see
// faults()), and the call that found it answers kPlugInHostFaultFound.

#include <AudioServer/AudioServerPlugIn.h>
#include <AudioServer/IOBufferCheck.h>
#include <AudioServer/ZeroTimeStampCheck.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kel::audioserver {

// One PropertiesChanged call of the driver.
struct PropertyChange {
	AudioObjectID objectID;
	std::vector<AudioObjectPropertyAddress> addresses;
};

// One configuration change the driver asked for, and how it went.
struct ConfigurationChange {
	AudioObjectID deviceID;
	UInt64 action;
	OSStatus result;
};

// Answered by the host's own calls when the driver broke a rule; no driver
// answers it.
inline constexpr OSStatus kPlugInHostFaultFound = OSStatus(AudioFourCC("flt!"));

// One stream of the running device, as the host learned it at StartIO.
struct IOStream {
	AudioObjectID id;
	bool input;
	AudioStreamBasicDescription format;
};

// What the host drives while I/O runs: the device's streams and the
// operations the device said it will do, in cycle order.
struct IOPlan {
	AudioObjectID deviceID = 0;
	UInt32 clientID = 0;
	UInt32 zeroTimeStampPeriod = 0;
	std::vector<IOStream> streams;
	std::vector<UInt32> operations;
};

inline AudioObjectPropertyAddress address(AudioObjectPropertySelector selector,
					  AudioObjectPropertyScope scope = kAudioObjectPropertyScopeGlobal,
					  AudioObjectPropertyElement element = kAudioObjectPropertyElementMain)
{
	return { selector, scope, element };
}

class PlugInHost
{
public:
	// Loads the bundle, calls its factory for the plug-in type, asks for
	// the driver interface and initialises it with this host, whose
	// storage starts with initialStorage (values are retained). Nothing and
	// a reason in error when any step fails.
	static std::unique_ptr<PlugInHost> load(const std::string &path, std::string *error,
						const std::map<std::string, CFPropertyListRef> &initialStorage = {});

	PlugInHost(const PlugInHost &) = delete;
	PlugInHost &operator=(const PlugInHost &) = delete;
	// Stops the configuration thread and releases the storage. The bundle
	// stays loaded: a driver lives as long as the process.
	~PlugInHost();

	AudioServerPlugInDriverRef driver() const { return driver_; }
	const AudioServerPlugInDriverInterface &table() const { return **driver_; }
	// What the factory answered for the plug-in type.
	void *factoryAnswer() const { return factoryAnswer_; }
	void *bundleHandle() const { return handle_; }

	// Calls the driver's Initialize with this host again, as after a
	// reload of the audio server.
	OSStatus initialize() const;

	// Storage, as the driver sees it. copyStorage hands out a reference.
	void setStorage(const std::string &key, CFPropertyListRef value);
	CFPropertyListRef copyStorage(const std::string &key) const;

	// Property changes the driver reported, in order.
	std::vector<PropertyChange> changes() const;
	void clearChanges();
	// Waits until a change of the selector on the object was reported.
	bool waitForChange(AudioObjectID objectID, AudioObjectPropertySelector selector,
			   std::chrono::milliseconds timeout) const;

	// Configuration changes carried out so far.
	std::vector<ConfigurationChange> configurationChanges() const;
	bool waitForConfigurationChanges(size_t count, std::chrono::milliseconds timeout) const;

	// What broke the rules so far, in order; takeFaults() also forgets it.
	std::vector<std::string> faults() const;
	std::vector<std::string> takeFaults();

	// Property calls on the driver.
	bool hasProperty(AudioObjectID objectID, const AudioObjectPropertyAddress &address) const;
	OSStatus isSettable(AudioObjectID objectID, const AudioObjectPropertyAddress &address, bool &settable) const;
	OSStatus dataSize(AudioObjectID objectID, const AudioObjectPropertyAddress &address, UInt32 &size,
			  const void *qualifier = nullptr, UInt32 qualifierSize = 0) const;
	// Reads into data, offering a buffer of bufferSize bytes; data ends up
	// with the size the driver answered. Before that the driver is offered
	// a null buffer and one a byte smaller: it must refuse the first, and
	// must not write into a buffer it refuses nor past one it fills.
	OSStatus getData(AudioObjectID objectID, const AudioObjectPropertyAddress &address, UInt32 bufferSize,
			 std::vector<uint8_t> &data, const void *qualifier = nullptr, UInt32 qualifierSize = 0) const;
	OSStatus setData(AudioObjectID objectID, const AudioObjectPropertyAddress &address, const void *data,
			 UInt32 size, const void *qualifier = nullptr, UInt32 qualifierSize = 0) const;

	template<typename T>
	OSStatus getValue(AudioObjectID objectID, const AudioObjectPropertyAddress &address, T &value) const
	{
		std::vector<uint8_t> data;
		OSStatus status = getData(objectID, address, sizeof(T), data);
		if (status == kAudioHardwareNoError && data.size() == sizeof(T))
			std::memcpy(&value, data.data(), sizeof(T));
		return status;
	}

	template<typename T>
	OSStatus setValue(AudioObjectID objectID, const AudioObjectPropertyAddress &address, const T &value) const
	{
		return setData(objectID, address, &value, sizeof(T));
	}

	// A string property's text; the reference is released when the driver
	// handed one out.
	std::optional<std::string> getString(AudioObjectID objectID, const AudioObjectPropertyAddress &address,
					     bool release = false) const;

	// I/O on device deviceID, like the audio server runs it. Once StartIO
	// succeeded the host learns the device's streams, their formats and the
	// operations it will do. StopIO may come from any thread, also while a
	// cycle runs. While I/O runs, a configuration change stops it, is
	// carried out and starts it again, as the audio server does.
	OSStatus startIO(AudioObjectID deviceID = 3, UInt32 clientID = 1);
	OSStatus stopIO(AudioObjectID deviceID = 3, UInt32 clientID = 1);
	// What I/O runs with; empty while it does not run.
	std::shared_ptr<const IOPlan> ioPlan() const;
	// The format of the first input stream while I/O runs.
	std::optional<AudioStreamBasicDescription> inputFormat() const;

	// One cycle of frames frames, from one I/O thread at a time: the zero
	// time stamp, then each operation the device will do over the streams
	// of its direction ('read' into input, in the input stream's format;
	// 'rite' from a buffer of mixed output). kAudioHardwareNotRunningError
	// when I/O does not run.
	OSStatus runCycle(UInt32 frames, std::vector<uint8_t> &input);

private:
	PlugInHost();

	static OSStatus PropertiesChanged(AudioServerPlugInHostRef host, AudioObjectID objectID,
					  UInt32 numberAddresses, const AudioObjectPropertyAddress *addresses);
	static OSStatus CopyFromStorage(AudioServerPlugInHostRef host, CFStringRef key, CFPropertyListRef *outData);
	static OSStatus WriteToStorage(AudioServerPlugInHostRef host, CFStringRef key, CFPropertyListRef data);
	static OSStatus DeleteFromStorage(AudioServerPlugInHostRef host, CFStringRef key);
	static OSStatus RequestDeviceConfigurationChange(AudioServerPlugInHostRef host, AudioObjectID deviceID,
							 UInt64 changeAction, void *changeInfo);
	static PlugInHost *from(AudioServerPlugInHostRef host);

	void configurationLoop();
	void performConfigurationChange(ConfigurationChange &change);

	OSStatus startIOLocked(AudioObjectID deviceID, UInt32 clientID);
	OSStatus stopIOLocked(AudioObjectID deviceID, UInt32 clientID);
	OSStatus learnIOPlan(AudioObjectID deviceID, UInt32 clientID, IOPlan &plan);
	template<typename T>
	bool readProperty(AudioObjectID objectID, AudioObjectPropertySelector selector, T &value);
	OSStatus readInput(const IOPlan &plan, const IOStream &stream, UInt32 frames,
			   const AudioServerPlugInIOCycleInfo &cycle, std::vector<uint8_t> &buffer);
	OSStatus writeMix(const IOPlan &plan, const IOStream &stream, UInt32 frames,
			  const AudioServerPlugInIOCycleInfo &cycle);
	// Empty when the stamp follows the run's earlier ones, or when the cycle
	// overlapped a stop and the stamp belongs to no run being checked.
	std::optional<std::string> checkZeroTimeStamp(UInt64 run, Float64 sampleTime, UInt64 hostTime,
						      UInt64 seed);

	// Records a fault and answers kPlugInHostFaultFound.
	OSStatus fault(std::string what) const;
	// Checks one answer of GetPropertyData into buffer, of which offered
	// bytes were offered and the rest is a guard; before is what the buffer
	// held.
	bool checkPropertyAnswer(AudioObjectID objectID, const AudioObjectPropertyAddress &address,
				 OSStatus status, UInt32 answered, UInt32 offered, const std::vector<uint8_t> &before,
				 const std::vector<uint8_t> &buffer) const;
	bool probePropertyData(AudioObjectID objectID, const AudioObjectPropertyAddress &address, UInt32 bufferSize,
			       const std::vector<uint8_t> &data, const void *qualifier, UInt32 qualifierSize) const;

	// The driver is handed a pointer to interface, the first member, and
	// finds its way back to the host through owner.
	struct HostBlock {
		AudioServerPlugInHostInterface interface;
		PlugInHost *owner;
	};
	HostBlock host_{};
	void *handle_ = nullptr;
	void *factoryAnswer_ = nullptr;
	AudioServerPlugInDriverRef driver_ = nullptr;
	std::atomic<UInt64> cycleCounter_{ 0 };
	// What the buffers handed to 'read' hold before the call.
	ReadMarker readMarker_;

	// Held while I/O starts or stops, so a configuration change and a
	// client never start or stop it at the same time.
	std::mutex ioMutex_;

	mutable std::mutex mutex_;
	mutable std::vector<std::string> faults_;
	// I/O state: whether it runs, the run it is (every start and stop
	// begins a new one), what it drives and its time stamps so far.
	bool ioRunning_ = false;
	UInt64 ioRun_ = 0;
	std::shared_ptr<const IOPlan> ioPlan_;
	ZeroTimeStampCheck zeroTimeStamps_;

	mutable std::condition_variable changed_;
	std::map<std::string, CFPropertyListRef> storage_;
	std::vector<PropertyChange> changes_;
	std::deque<ConfigurationChange> pendingConfiguration_;
	std::vector<ConfigurationChange> configurationChanges_;
	bool stopping_ = false;
	std::thread configurationThread_;
};

} // namespace kel::audioserver
