#include "kel/camera/PlugInHost.h"

#include <kel/platform/HostClock.h>

#include <set>

namespace kel::camera {

namespace {

// The plug-in keeps calling the last callback it was given, even after its
// consumer is gone: calls for consumers that no longer live are dropped.
std::mutex &liveMutex()
{
	static std::mutex *mutex = new std::mutex;
	return *mutex;
}

std::set<const void *> &liveConsumers()
{
	static auto *consumers = new std::set<const void *>;
	return *consumers;
}

} // namespace

StreamConsumer::StreamConsumer(const PlugInHost &host, Inspector inspector, bool drain)
	: inspector_(std::move(inspector)), drain_(drain)
{
	{
		std::lock_guard lock(liveMutex());
		liveConsumers().insert(this);
	}
	status_ = host.table().StreamCopyBufferQueue(host.plugIn(), host.streamId(), &StreamConsumer::altered, this,
						      &queue_);
	if (status_ == kCMIOHardwareNoError && queue_)
		thread_ = std::thread([this] { drainLoop(); });
}

StreamConsumer::~StreamConsumer()
{
	{
		std::lock_guard lock(liveMutex());
		liveConsumers().erase(this);
	}
	{
		std::lock_guard lock(mutex_);
		stopping_ = true;
	}
	changed_.notify_all();
	if (thread_.joinable())
		thread_.join();
	// Whatever is left belongs to us, the queue's consumer.
	if (queue_) {
		while (const void *buffer = CMSimpleQueueDequeue(queue_))
			CFRelease(buffer);
		CFRelease(queue_);
	}
}

void StreamConsumer::altered(CMIOStreamID, void *, void *refCon)
{
	std::lock_guard live(liveMutex());
	if (!liveConsumers().count(refCon))
		return;
	auto *self = static_cast<StreamConsumer *>(refCon);
	{
		std::lock_guard lock(self->mutex_);
		++self->alteredCalls_;
		self->pending_ = true;
	}
	self->changed_.notify_all();
}

void StreamConsumer::drainLoop()
{
	std::unique_lock lock(mutex_);
	for (;;) {
		changed_.wait(lock, [this] { return stopping_ || pending_; });
		if (stopping_)
			return;
		pending_ = false;
		if (!drain_)
			continue;
		lock.unlock();
		std::vector<DeliveredFrame> taken;
		while (const void *element = CMSimpleQueueDequeue(queue_)) {
			auto buffer = static_cast<CMSampleBufferRef>(const_cast<void *>(element));
			CVPixelBufferRef pixels = CMSampleBufferGetImageBuffer(buffer);
			DeliveredFrame frame{};
			frame.sequenceNumber = CMIOSampleBufferGetSequenceNumber(buffer);
			frame.presentationTime = CMSampleBufferGetPresentationTimeStamp(buffer);
			frame.decodeTime = CMSampleBufferGetDecodeTimeStamp(buffer);
			frame.duration = CMSampleBufferGetDuration(buffer);
			frame.pixelFormat = CVPixelBufferGetPixelFormatType(pixels);
			frame.width = CVPixelBufferGetWidth(pixels);
			frame.height = CVPixelBufferGetHeight(pixels);
			frame.descriptionSubType = CMFormatDescriptionGetMediaSubType(CMSampleBufferGetFormatDescription(buffer));
			frame.arrivalNanos = kel::platform::hostTimeNanos();
			if (inspector_ && pixels) {
				CVPixelBufferLockBaseAddress(pixels, 0);
				frame.tag = inspector_(pixels);
				CVPixelBufferUnlockBaseAddress(pixels, 0);
			}
			CFRelease(buffer);
			taken.push_back(frame);
		}
		lock.lock();
		frames_.insert(frames_.end(), taken.begin(), taken.end());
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
	return changed_.wait_for(lock, timeout, [&] { return frames_.size() >= count; });
}

void StreamConsumer::clear()
{
	std::lock_guard lock(mutex_);
	frames_.clear();
}

} // namespace kel::camera
