#pragma once

// The stand-in camera service: loads a camera plug-in with dlopen and calls
// it the way the service does — factory, interface query, initialisation
// with the object IDs it assigns, property traffic, stream start and stop —
// and drains a stream's queue the way a camera-using program does.

#include <CoreMediaIO/CMIOHardwarePlugIn.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kel::camera {

// Status of a call, with the four-character code as text when it is one.
std::string statusText(OSStatus status);
// Four characters of a code, e.g. "lnam".
std::string fourCharText(uint32_t code);

class PlugInHost
{
public:
	// Loads the library and asks its factory for the plug-in type, then the
	// plug-in for its interface. Gives nothing (and the reason in error)
	// when any step fails. The library stays loaded until the process ends,
	// as the service never unloads a camera plug-in.
	static std::unique_ptr<PlugInHost> load(const std::string &path, std::string *error = nullptr);

	// The library handle and the factory's entry point, for tests that
	// call the factory themselves.
	void *library() const { return library_; }
	using Factory = void *(*)(CFAllocatorRef, CFUUIDRef);
	Factory factory() const { return factory_; }

	CMIOHardwarePlugInRef plugIn() const { return plugIn_; }
	const CMIOHardwarePlugInInterface &table() const { return **plugIn_; }

	// Assigns the plug-in's object ID and calls InitializeWithObjectID; on
	// success finds the device published under the system object and the
	// stream published under the device.
	OSStatus initialize();

	CMIOObjectID plugInId() const { return plugInId_; }
	CMIODeviceID deviceId() const { return deviceId_; }
	CMIOStreamID streamId() const { return streamId_; }

	// Property traffic on any object, global scope, master element.
	bool hasProperty(CMIOObjectID object, CMIOObjectPropertySelector selector) const;
	OSStatus isSettable(CMIOObjectID object, CMIOObjectPropertySelector selector, bool &settable) const;
	OSStatus dataSize(CMIOObjectID object, CMIOObjectPropertySelector selector, uint32_t &size) const;
	OSStatus getData(CMIOObjectID object, CMIOObjectPropertySelector selector, uint32_t size,
			 uint32_t &used, void *data) const;
	OSStatus setData(CMIOObjectID object, CMIOObjectPropertySelector selector, uint32_t size,
			 const void *data) const;

	// Sized by a data-size request first, as the service does.
	std::optional<std::string> getString(CMIOObjectID object, CMIOObjectPropertySelector selector) const;
	std::optional<uint32_t> getUInt32(CMIOObjectID object, CMIOObjectPropertySelector selector) const;
	std::optional<double> getDouble(CMIOObjectID object, CMIOObjectPropertySelector selector) const;
	// An object-valued property: the caller owns the reference.
	std::optional<CFTypeRef> getObject(CMIOObjectID object, CMIOObjectPropertySelector selector) const;

	OSStatus startStream() const;
	OSStatus stopStream() const;

private:
	PlugInHost() = default;

	void *library_ = nullptr;
	Factory factory_ = nullptr;
	CMIOHardwarePlugInRef plugIn_ = nullptr;
	CMIOObjectID plugInId_ = 0;
	CMIODeviceID deviceId_ = 0;
	CMIOStreamID streamId_ = 0;
};

// What a consumer saw of one delivered sample buffer.
struct DeliveredFrame {
	uint64_t sequenceNumber;
	CMTime presentationTime;
	CMTime decodeTime;
	CMTime duration;
	uint32_t pixelFormat;
	size_t width;
	size_t height;
	FourCharCode descriptionSubType;
	int64_t tag;		// what the inspector found in the pixels
	uint64_t arrivalNanos;	// host time at which the consumer took it
};

// Takes a stream's queue with a queue-altered callback and drains it on a
// thread of its own, one sample buffer at a time, releasing each.
class StreamConsumer
{
public:
	// Looks at the locked pixels of one buffer (plane 0 and 1) and gives a
	// number to keep with the frame (for example a frame number drawn into
	// the picture).
	using Inspector = std::function<int64_t(CVPixelBufferRef)>;

	// With draining off, the queue is taken but never emptied, like a
	// program that stopped reading.
	StreamConsumer(const PlugInHost &host, Inspector inspector = {}, bool drain = true);
	~StreamConsumer();

	StreamConsumer(const StreamConsumer &) = delete;
	StreamConsumer &operator=(const StreamConsumer &) = delete;

	OSStatus status() const { return status_; }
	CMSimpleQueueRef queue() const { return queue_; }

	std::vector<DeliveredFrame> frames() const;
	size_t frameCount() const;
	uint64_t alteredCalls() const;
	// Waits until count frames arrived in all.
	bool waitForFrames(size_t count, std::chrono::milliseconds timeout) const;
	void clear();

private:
	static void altered(CMIOStreamID stream, void *token, void *refCon);
	void drainLoop();

	Inspector inspector_;
	const bool drain_;
	CMSimpleQueueRef queue_ = nullptr;
	OSStatus status_ = 0;

	mutable std::mutex mutex_;
	mutable std::condition_variable changed_;
	std::vector<DeliveredFrame> frames_;
	uint64_t alteredCalls_ = 0;
	bool pending_ = true; // drain what is already queued
	bool stopping_ = false;
	std::thread thread_;
};

} // namespace kel::camera
