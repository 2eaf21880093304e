#pragma once

// The stand-in audio server's side of the plug-in interface: loads a driver
// bundle, offers it a host (storage in memory, a recorder of property
// changes, configuration changes carried out from a thread of its own) and
// drives its properties and its I/O cycle.

#include <AudioServer/AudioServerPlugIn.h>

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

	// Property calls on the driver.
	bool hasProperty(AudioObjectID objectID, const AudioObjectPropertyAddress &address) const;
	OSStatus isSettable(AudioObjectID objectID, const AudioObjectPropertyAddress &address, bool &settable) const;
	OSStatus dataSize(AudioObjectID objectID, const AudioObjectPropertyAddress &address, UInt32 &size,
			  const void *qualifier = nullptr, UInt32 qualifierSize = 0) const;
	// Reads into data, offering a buffer of bufferSize bytes; data ends up
	// with the size the driver answered.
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

	// The I/O cycle on device deviceID, like the audio server runs it.
	OSStatus startIO(AudioObjectID deviceID = 3, UInt32 clientID = 1) const;
	OSStatus stopIO(AudioObjectID deviceID = 3, UInt32 clientID = 1) const;
	// One cycle: zero time stamp, will-do, begin, 'read' of frames on stream
	// 4 into input (frames x bytesPerFrame bytes), end.
	OSStatus runCycle(UInt32 frames, UInt32 bytesPerFrame, std::vector<uint8_t> &input,
			  AudioObjectID deviceID = 3, UInt32 clientID = 1);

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
	UInt64 cycleCounter_ = 0;

	mutable std::mutex mutex_;
	mutable std::condition_variable changed_;
	std::map<std::string, CFPropertyListRef> storage_;
	std::vector<PropertyChange> changes_;
	std::deque<ConfigurationChange> pendingConfiguration_;
	std::vector<ConfigurationChange> configurationChanges_;
	bool stopping_ = false;
	std::thread configurationThread_;
};

} // namespace kel::audioserver
