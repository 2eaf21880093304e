#pragma once

// The one video input stream of the slot's camera device: a frame timer
// that ticks 30 times a second, fills a new pixel buffer from the latest
// received frame (or zeros), stamps it on a 3000-per-second time base and
// puts it into the queue that the host drains.

#include "CMIOObject.h"
#include "ImageProvider.h"

#include <kel/dispatch/TimerSource.h>

#include <atomic>
#include <memory>
#include <mutex>

class Stream : public CMIOObject, public std::enable_shared_from_this<Stream>
{
public:
	static std::shared_ptr<Stream> Create();
	~Stream() override;

	const char *className() const override { return "Stream"; }

	void startServingFrames();
	void stopServingFrames();

	CMSimpleQueueRef queue();
	CFTypeRef clock();
	// The queue with one reference for the caller; the callback and its
	// constant are kept and called after every enqueue.
	CMSimpleQueueRef copyBufferQueueWithAlteredProc(CMIODeviceStreamQueueAlteredProc alteredProc,
							void *alteredRefCon);

	CVPixelBufferRef createPixelBufferWithTestAnimation();
	void fillFrame();
	// A new description of '2vuy' at the slot's size; the caller owns it.
	CMVideoFormatDescriptionRef getFormatDescription();

	bool hasPropertyWithAddress(const CMIOObjectPropertyAddress &address) override;
	bool isPropertySettableWithAddress(const CMIOObjectPropertyAddress &address) override;
	uint32_t getPropertyDataSizeWithAddress(const CMIOObjectPropertyAddress &address,
						uint32_t qualifierDataSize, const void *qualifierData) override;
	OSStatus getPropertyDataWithAddress(const CMIOObjectPropertyAddress &address, uint32_t qualifierDataSize,
					    const void *qualifierData, uint32_t dataSize, uint32_t *dataUsed,
					    void *data) override;
	OSStatus setPropertyDataWithAddress(const CMIOObjectPropertyAddress &address, uint32_t qualifierDataSize,
					    const void *qualifierData, uint32_t dataSize, const void *data) override;

	CMIOObjectID objectId() const { return _objectId.load(); }
	void setObjectId(CMIOObjectID id) { _objectId.store(id); }
	uint64_t sequenceNumber() const { return _sequenceNumber.load(); }
	void setSequenceNumber(uint64_t number) { _sequenceNumber.store(number); }

	ImageProvider &provider() { return _provider; }

	static constexpr std::chrono::nanoseconds kFrameInterval{ 33333333 };
	static constexpr int32_t kQueueCapacity = 30;
	static constexpr int32_t kTimeScale = 3000;
	static constexpr int64_t kFrameDuration = 100;

private:
	Stream() = default;

	ImageProvider _provider;
	std::once_flag _queueOnce;
	CMSimpleQueueRef _queue = nullptr;
	std::once_flag _clockOnce;
	CFTypeRef _clock = nullptr;
	std::unique_ptr<kel::dispatch::TimerSource> _frameDispatchSource;
	std::atomic<uint64_t> _firstFrameDeliveryTime{ 0 };
	std::atomic<CMIOObjectID> _objectId{ 0 };
	std::mutex _alteredMutex;
	CMIODeviceStreamQueueAlteredProc _alteredProc = nullptr;
	void *_alteredRefCon = nullptr;
	std::atomic<uint64_t> _sequenceNumber{ 0 };

	// Start and stop come in pairs from the host; a second start without a
	// stop must not resume the timer twice.
	std::mutex _servingMutex;
	bool _serving = false;
};
