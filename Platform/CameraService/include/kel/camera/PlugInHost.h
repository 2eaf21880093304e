#pragma once

// The stand-in camera service: loads a camera plug-in with dlopen and calls
// it the way the service does — factory, interface query, initialisation
// with the object IDs it assigns, property traffic, stream start and stop —
// and drains a stream's queue the way a camera-using program does.

#include <CoreMediaIO/CMIOHardwarePlugIn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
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
	// Lets the plug-in go as the service does: a stream still running is
	// stopped, then the plug-in is torn down and its reference released.
	~PlugInHost();
	PlugInHost(const PlugInHost &) = delete;
	PlugInHost &operator=(const PlugInHost &) = delete;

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

	// Sized by a data-size request first, as the service does. Before the
	// real request the service asks with a buffer one byte too small and
	// with none, which the plug-in must refuse with '!siz' writing nothing;
	// any other answer is reported as a fault and gives nothing.
	std::optional<std::string> getString(CMIOObjectID object, CMIOObjectPropertySelector selector) const;
	std::optional<uint32_t> getUInt32(CMIOObjectID object, CMIOObjectPropertySelector selector) const;
	std::optional<double> getDouble(CMIOObjectID object, CMIOObjectPropertySelector selector) const;
	// An object-valued property: the caller owns the reference.
	std::optional<CFTypeRef> getObject(CMIOObjectID object, CMIOObjectPropertySelector selector) const;

	OSStatus startStream() const;
	OSStatus stopStream() const;
	// From the start of a start request to the end of a stop request.
	bool serving() const { return serving_.load(); }

private:
	PlugInHost() = default;
	bool refusesShortBuffers(CMIOObjectID object, CMIOObjectPropertySelector selector, uint32_t size) const;

	void *library_ = nullptr;
	Factory factory_ = nullptr;
	CMIOHardwarePlugInRef plugIn_ = nullptr;
	CMIOObjectID plugInId_ = 0;
	CMIODeviceID deviceId_ = 0;
	CMIOStreamID streamId_ = 0;
	mutable std::atomic<bool> serving_{ false };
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
	size_t planeCount;
	size_t bytesPerRow[2];	// of plane 0 (luma) and plane 1 (chroma)
	FourCharCode descriptionSubType;
	int64_t tag;		// what the inspector found in the pixels
	uint64_t arrivalNanos;	// host time at which the consumer took it
};

// Takes a stream's queue with a queue-altered callback, as a camera-using
// program does through the service. The callback, on the plug-in's thread,
// takes the queued sample buffers and drops the queue's reference to each at
// once, keeping only its pixels, then looks at the buffer the plug-in named:
// a plug-in must keep its own reference for the call. A thread of the
// consumer inspects the pixels. Faults seen are reported (HostFaults.h).
class StreamConsumer
{
public:
	// Looks at the locked pixels of one buffer (plane 0 and 1) and gives a
	// number to keep with the frame (for example a frame number drawn into
	// the picture).
	using Inspector = std::function<int64_t(const DeliveredFrame &, CVPixelBufferRef)>;

	// With draining off, the queue is taken but never emptied, like a
	// program that stopped reading.
	StreamConsumer(const PlugInHost &host, Inspector inspector = {}, bool drain = true);
	// Hands the queue back (a callback of none) before it goes.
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
	struct Taken {
		DeliveredFrame frame;
		CVPixelBufferRef pixels;
	};

	static void altered(CMIOStreamID stream, void *token, void *refCon);
	void queueAltered(CMIOStreamID stream, void *token);
	// The last buffer taken (only its address: it may be gone), and whether
	// the queue was left empty.
	struct Newest {
		const void *buffer = nullptr;
		uint64_t sequenceNumber = 0;
		bool emptied = false;
	};
	// Moves queued buffers into taken_, within its bound.
	Newest takeQueued();
	void inspectLoop();

	const PlugInHost &host_;
	Inspector inspector_;
	const bool drain_;
	CMSimpleQueueRef queue_ = nullptr;
	OSStatus status_ = 0;

	mutable std::mutex mutex_;
	mutable std::condition_variable changed_;
	std::deque<Taken> taken_;
	std::vector<DeliveredFrame> frames_;
	uint64_t alteredCalls_ = 0;
	bool stopping_ = false;
	std::thread thread_;
};

} // namespace kel::camera
