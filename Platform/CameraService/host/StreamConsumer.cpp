/*
 * Takes the buffers a camera plug-in puts into its stream's queue and runs an inspector over each
 * one on a thread of its own, keeping a description of every frame. The constructor enters the
 * object in a process-wide live set before handing the plug-in `altered` as its queue callback.
 * `altered` forwards to `queueAltered` only while the object is still in that set. When draining,
 * up to `kMaxTaken` buffers are dequeued into `taken_`, each reduced to a description and a
 * retained pixel buffer. `inspectLoop` pops them, inspects them and appends them to `frames_`.
 * `mutex_` guards `taken_`, `frames_`, `alteredCalls_` and `stopping_`, and `changed_` wakes both
 * `inspectLoop` and `waitForFrames`.
 */
#include "kel/camera/PlugInHost.h"

#include "kel/camera/HostFaults.h"

#include <kel/platform/HostClock.h>

#include <fmt/format.h>
#include <set>

namespace kel::camera {

namespace {

// Buffers taken from the queue but not yet inspected: beyond this many the
// rest wait in the queue, and a plug-in whose queue fills skips ticks.
constexpr size_t kMaxTaken = 4;

// The consumers whose callback the plug-in may call. A call for any other
// is a plug-in calling a callback it was told to drop.
std::mutex &liveMutex()
{
	// Allocated once and never destroyed, so no destructor ever runs on this mutex or set, even
	// while static objects are being torn down.
	static std::mutex *mutex = new std::mutex;
	return *mutex;
}

std::set<const void *> &liveConsumers()
{
	static auto *consumers = new std::set<const void *>;
	return *consumers;
}

// Only planes 0 and 1 get a row stride. `arrivalNanos` is the host time at which the buffer was
// dequeued, not when the plug-in enqueued it.
DeliveredFrame describe(CMSampleBufferRef buffer)
{
	CVPixelBufferRef pixels = CMSampleBufferGetImageBuffer(buffer);
	DeliveredFrame frame{};
	frame.sequenceNumber = CMIOSampleBufferGetSequenceNumber(buffer);
	frame.presentationTime = CMSampleBufferGetPresentationTimeStamp(buffer);
	frame.decodeTime = CMSampleBufferGetDecodeTimeStamp(buffer);
	frame.duration = CMSampleBufferGetDuration(buffer);
	frame.pixelFormat = CVPixelBufferGetPixelFormatType(pixels);
	frame.width = CVPixelBufferGetWidth(pixels);
	frame.height = CVPixelBufferGetHeight(pixels);
	frame.planeCount = CVPixelBufferGetPlaneCount(pixels);
	frame.bytesPerRow[0] = CVPixelBufferGetBytesPerRowOfPlane(pixels, 0);
	frame.bytesPerRow[1] = CVPixelBufferGetBytesPerRowOfPlane(pixels, 1);
	frame.descriptionSubType = CMFormatDescriptionGetMediaSubType(CMSampleBufferGetFormatDescription(buffer));
	frame.arrivalNanos = kel::platform::hostTimeNanos();
	return frame;
}

} // namespace

StreamConsumer::StreamConsumer(const PlugInHost &host, Inspector inspector, bool drain)
	: host_(host), inspector_(std::move(inspector)), drain_(drain)
{
	{
		std::lock_guard lock(liveMutex());
		liveConsumers().insert(this);
	}
	// Entered in the live set first, because the plug-in may call `altered` as soon as it holds
	// the callback. The thread starts only when a queue came back; otherwise `status_` keeps the
	// error.
	status_ = host.table().StreamCopyBufferQueue(host.plugIn(), host.streamId(), &StreamConsumer::altered, this,
						      &queue_);
	if (status_ == kCMIOHardwareNoError && queue_)
		thread_ = std::thread([this] { inspectLoop(); });
}

StreamConsumer::~StreamConsumer()
{
	if (queue_) {
		CMSimpleQueueRef none = nullptr;
		// Passing a null callback replaces ours, so the plug-in has no further reason to call
		// `altered`. The queue reference this call returns is released at once.
		host_.table().StreamCopyBufferQueue(host_.plugIn(), host_.streamId(), nullptr, nullptr, &none);
		if (none)
			CFRelease(none);
	}
	{
		// Waits for a callback under way.
		std::lock_guard lock(liveMutex());
		liveConsumers().erase(this);
	}
	{
		std::lock_guard lock(mutex_);
		// Set under `mutex_` so the wait predicate in `inspectLoop` cannot miss it between its
		// check and its sleep.
		stopping_ = true;
	}
	changed_.notify_all();
	if (thread_.joinable())
		thread_.join();
	// Buffers taken but never inspected still hold the retain made in `takeQueued`.
	for (const auto &taken : taken_)
		if (taken.pixels)
			CFRelease(taken.pixels);
	// Whatever is left belongs to us, the queue's consumer.
	if (queue_) {
		while (const void *buffer = CMSimpleQueueDequeue(queue_))
			CFRelease(buffer);
		CFRelease(queue_);
	}
}

void StreamConsumer::altered(CMIOStreamID stream, void *token, void *refCon)
{
	// The lock is held across the whole forwarded call, so the destructor's erase blocks until a
	// running callback returns.
	std::lock_guard live(liveMutex());
	if (!liveConsumers().count(refCon)) {
		reportFault("the plug-in called a queue-altered callback after it was handed another one");
		return;
	}
	static_cast<StreamConsumer *>(refCon)->queueAltered(stream, token);
}

void StreamConsumer::queueAltered(CMIOStreamID stream, void *token)
{
	if (stream != host_.streamId())
		reportFault(fmt::format("the queue-altered callback named stream {}, not {}", stream, host_.streamId()));
	if (!host_.serving())
		reportFault("the plug-in enqueued a buffer while its stream was stopped");
	std::lock_guard lock(mutex_);
	++alteredCalls_;
	// Without draining, `newest` stays empty and only the token's type is checked. With draining,
	// the token must be the last buffer dequeued, but only when the queue was emptied. If
	// `kMaxTaken` stopped the dequeuing, newer buffers may still wait.
	const Newest newest = drain_ ? takeQueued() : Newest{};
	// The buffer the plug-in just handed over: the queue's reference to it
	// may be gone already, the plug-in's own must hold.
	if (CFGetTypeID(token) != CMSampleBufferGetTypeID())
		reportFault("the queue-altered callback named no sample buffer");
	else if (newest.buffer && newest.emptied && token != newest.buffer)
		reportFault(fmt::format("the queue-altered callback named buffer {} after buffer {} was enqueued",
					CMIOSampleBufferGetSequenceNumber(static_cast<CMSampleBufferRef>(token)),
					newest.sequenceNumber));
	changed_.notify_all();
}

StreamConsumer::Newest StreamConsumer::takeQueued()
{
	Newest newest;
	// For example, with 3 buffers already taken at most 1 more is dequeued, `emptied` stays false,
	// and `queueAltered` skips its token comparison.
	while (taken_.size() < kMaxTaken) {
		const void *element = CMSimpleQueueDequeue(queue_);
		if (!element) {
			newest.emptied = true;
			break;
		}
		auto buffer = static_cast<CMSampleBufferRef>(const_cast<void *>(element));
		Taken taken{ describe(buffer), CMSampleBufferGetImageBuffer(buffer) };
		if (taken.pixels)
			CFRetain(taken.pixels);
		taken_.push_back(taken);
		// The element pointer serves only for identity comparison, since the buffer is released
		// just below.
		newest = { element, taken.frame.sequenceNumber, false };
		// A dequeued buffer is the consumer's to release; the separate retain on `pixels` keeps
		// the image alive.
		CFRelease(buffer);
	}
	return newest;
}

void StreamConsumer::inspectLoop()
{
	std::unique_lock lock(mutex_);
	if (drain_)
		takeQueued(); // what an earlier consumer left
	for (;;) {
		changed_.wait(lock, [this] { return stopping_ || !taken_.empty(); });
		if (stopping_)
			return;
		Taken taken = taken_.front();
		taken_.pop_front();
		// Unlocked while inspecting, so callbacks can keep taking buffers without waiting for the
		// inspector.
		lock.unlock();
		if (taken.pixels) {
			if (inspector_) {
				CVPixelBufferLockBaseAddress(taken.pixels, 0);
				taken.frame.tag = inspector_(taken.frame, taken.pixels);
				CVPixelBufferUnlockBaseAddress(taken.pixels, 0);
			}
			CFRelease(taken.pixels);
		}
		lock.lock();
		frames_.push_back(taken.frame);
		// The plug-in may have stopped calling while buffers wait.
		if (drain_)
			takeQueued();
		changed_.notify_all();
	}
}

std::vector<DeliveredFrame> StreamConsumer::frames() const
{
	std::lock_guard lock(mutex_);
	return frames_;
}

size_t StreamConsumer::frameCount() const
{
	std::lock_guard lock(mutex_);
	return frames_.size();
}

uint64_t StreamConsumer::alteredCalls() const
{
	std::lock_guard lock(mutex_);
	return alteredCalls_;
}

bool StreamConsumer::waitForFrames(size_t count, std::chrono::milliseconds timeout) const
{
	std::unique_lock lock(mutex_);
	// Returns false on timeout. `inspectLoop` notifies after each appended frame.
	return changed_.wait_for(lock, timeout, [&] { return frames_.size() >= count; });
}

void StreamConsumer::clear()
{
	std::lock_guard lock(mutex_);
	frames_.clear();
}

} // namespace kel::camera
