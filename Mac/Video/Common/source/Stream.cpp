/*
 * Serves one camera stream to the host. Create builds the object with a timer that ticks every
 * 1/30 s, and start and stop resume or suspend that timer and restart the image provider. On each
 * tick, fillFrame asks the provider for pixels and stamps them on the 3000-per-second time base.
 * It then posts a timing event to the stream clock, wraps the pixels in a sample buffer, enqueues
 * it on the queue the host drains and calls the host's altered callback. The queue and the clock
 * are made once, on first use, and live until destruction; the property methods answer a fixed set
 * of selectors and log the rest.
 */
#include "Stream.h"

#include "Log.h"
#include "ObjectStore.h"
#include "Slot.h"

#include <kel/platform/HostClock.h>

#include <stdexcept>

namespace {

// Reported for every rate selector. It matches the timer interval of 33333333 ns and the frame
// duration of 100 ticks out of 3000, both 1/30 s.
constexpr double kFrameRate = 30.0;

// Selectors the stream does not have but is asked about; nothing is written.
bool IsUnansweredSelector(CMIOObjectPropertySelector selector)
{
	switch (selector) {
	case "ipls"_4cc:
	case "lccn"_4cc:
	case "lcnn"_4cc:
	case "lmak"_4cc:
	case "ltnc"_4cc:
	case "miff"_4cc:
	case "schn"_4cc:
	case "term"_4cc:
		return true;
	default:
		return false;
	}
}

// A selector the stream has no answer for; the known ones are to-dos.
void LogUnhandled(const char *operation, CMIOObjectPropertySelector selector)
{
	if (IsUnansweredSelector(selector))
		kelvideo::Quen("TODO: {}", StringFromPropertySelector(selector));
	else
		kelvideo::Quen("Stream unhandled {} for {}", operation, StringFromPropertySelector(selector));
}

} // namespace

std::shared_ptr<Stream> Stream::Create()
{
	// Uses new rather than make_shared because the constructor is private.
	std::shared_ptr<Stream> stream(new Stream);
	// The timer holds the stream weakly: a tick after the stream is gone
	// does nothing.
	std::weak_ptr<Stream> weak = stream;
	stream->_frameDispatchSource = std::make_unique<kel::dispatch::TimerSource>(kFrameInterval, [weak] {
		if (auto strong = weak.lock())
			strong->fillFrame();
	});
	return stream;
}

Stream::~Stream()
{
	// The timer goes first, before the queue and clock that its ticks use are released.
	_frameDispatchSource.reset();
	if (_queue) {
		// The queue holds one reference for each buffer still in it, so each is released before
		// the queue itself.
		while (const void *buffer = CMSimpleQueueDequeue(_queue))
			CFRelease(buffer);
		CFRelease(_queue);
	}
	if (_clock)
		CFRelease(_clock);
}

void Stream::startServingFrames()
{
	std::lock_guard lock(_servingMutex);
	// _serving keeps resume and suspend balanced: a second start leaves the timer alone. The
	// provider is stopped and started again on every call, even when the timer was already
	// running.
	if (!_serving) {
		_frameDispatchSource->resume();
		_serving = true;
	}
	_provider.Stop();
	_provider.Start();
}

void Stream::stopServingFrames()
{
	std::lock_guard lock(_servingMutex);
	if (_serving) {
		_frameDispatchSource->suspend();
		_serving = false;
	}
	// Clearing the first-frame time makes the next fillFrame take a new time base. The sequence
	// number is not reset, so after a restart a frame is stamped at the new base plus the old
	// count times 100.
	_firstFrameDeliveryTime.store(0);
	_provider.Stop();
}

CMSimpleQueueRef Stream::queue()
{
	// call_once makes the timer thread and the host, racing on first use, share one queue. If
	// creation fails, _queue stays null, call_once does not retry, and every later caller gets
	// null.
	std::call_once(_queueOnce, [this] {
		const OSStatus error = CMSimpleQueueCreate(kCFAllocatorDefault, kQueueCapacity, &_queue);
		if (error != 0)
			kelvideo::Quen("Err {} in CMSimpleQueueCreate", error);
	});
	return _queue;
}

CFTypeRef Stream::clock()
{
	// Same rule as the queue: one clock, made on first use and held until destruction; a failed
	// creation leaves null for good.
	std::call_once(_clockOnce, [this] {
		const OSStatus error = CMIOStreamClockCreate(kCFAllocatorDefault, CFSTR("CMIOMinimalSample::Stream::clock"),
							     this, CMTimeMake(1, 10), 100, 10, &_clock);
		if (error != 0)
			kelvideo::Quen("Error {} from CMIOStreamClockCreate", error);
	});
	return _clock;
}

CMSimpleQueueRef Stream::copyBufferQueueWithAlteredProc(CMIODeviceStreamQueueAlteredProc alteredProc,
							void *alteredRefCon)
{
	{
		// Written under _alteredMutex because fillFrame reads the pair from the timer thread.
		std::lock_guard lock(_alteredMutex);
		_alteredProc = alteredProc;
		_alteredRefCon = alteredRefCon;
	}
	CMSimpleQueueRef result = queue();
	// The caller gets a reference of its own; the stream keeps the one from creation until its
	// destructor.
	if (result)
		CFRetain(result);
	return result;
}

CVPixelBufferRef Stream::createPixelBufferWithTestAnimation()
{
	const Slot &slot = ThisSlot();
	CVPixelBufferRef buffer = nullptr;
	// Bi-planar 4:2:0. Plane 0 has one luma byte per pixel and plane 1 has interleaved chroma
	// pairs at half height, so a row of either plane is width bytes; for 1280x720 that is 720
	// rows, then 360 rows, of 1280 bytes.
	const CVReturn error = CVPixelBufferCreate(kCFAllocatorDefault, size_t(slot.width), size_t(slot.height),
						   kCVPixelFormatType_420YpCbCr8BiPlanarFullRange, nullptr, &buffer);
	// On failure nothing is locked, and fillFrame skips the tick.
	if (error != kCVReturnSuccess || !buffer)
		return nullptr;
	CVPixelBufferLockBaseAddress(buffer, 0);
	// The service may pad the rows: each plane is written row by row at its
	// own bytes-per-row.
	auto plane = [&](size_t index, size_t rows) {
		return ImageProvider::Plane{ static_cast<uint8_t *>(CVPixelBufferGetBaseAddressOfPlane(buffer, index)),
					     size_t(slot.width), rows, CVPixelBufferGetBytesPerRowOfPlane(buffer, index) };
	};
	_provider.GetImage(plane(0, size_t(slot.height)), plane(1, size_t(slot.height) / 2));
	CVPixelBufferUnlockBaseAddress(buffer, 0);
	// Returned with its creation reference, which the caller releases.
	return buffer;
}

void Stream::fillFrame()
{
	CMSimpleQueueRef frames = queue();
	// A null queue, from a failed creation, drops every tick.
	if (!frames)
		return;
	const int32_t capacity = CMSimpleQueueGetCapacity(frames);
	// Full when count reaches capacity. With 30 slots, a tick that finds 30 frames waiting drops
	// its frame; a zero capacity skips the check.
	if (capacity != 0 && double(CMSimpleQueueGetCount(frames)) / double(capacity) >= 1.0) {
		kelvideo::Quen("Queue is full, bailing out");
		return;
	}

	CVPixelBufferRef pixels = createPixelBufferWithTestAnimation();
	if (!pixels)
		return;

	uint64_t first = _firstFrameDeliveryTime.load();
	if (first == 0) {
		first = kel::platform::hostTimeNanos();
		_firstFrameDeliveryTime.store(first);
	}
	const uint64_t sequence = _sequenceNumber.load();
	// Host nanoseconds become 3000ths of a second. A first frame at 2e9 ns gives base 6000, and
	// sequence 5 is presented at 6000 + 5 × 100 = 6500, that is 2.1667 s.
	const int64_t base = int64_t(double(first) / 1e9 * kTimeScale);
	const CMTime presentation = CMTimeMake(base + kFrameDuration * int64_t(sequence), kTimeScale);

	OSStatus error = CMIOStreamClockPostTimingEvent(presentation, kel::platform::hostTimeNanos(), true, clock());
	if (error != 0)
		kelvideo::Quen("CMIOStreamClockPostTimingEvent err {}", error);

	CMVideoFormatDescriptionRef description = nullptr;
	error = CMVideoFormatDescriptionCreateForImageBuffer(kCFAllocatorDefault, pixels, &description);
	if (error != 0 || !description) {
		kelvideo::Quen("Error {} from CMVideoFormatDescriptionCreateForImageBuffer", error);
		// pixels still holds its creation reference, so this early return releases it.
		CFRelease(pixels);
		return;
	}

	// The number wraps to 0 after UINT64_MAX. The sample buffer carries the advanced value, so
	// sequence 0 goes out numbered 1.
	const uint64_t next = sequence == UINT64_MAX ? 0 : sequence + 1;
	_sequenceNumber.store(next);

	// Duration, presentation time and decode time: each frame lasts 100/3000 s and is decoded at
	// its presentation time.
	const CMSampleTimingInfo timing = { CMTimeMake(kFrameDuration, kTimeScale), presentation, presentation };
	CMSampleBufferRef buffer = nullptr;
	error = CMIOSampleBufferCreateForImageBuffer(kCFAllocatorDefault, pixels, description, &timing, next,
						     kCMIOSampleBufferNoDiscontinuities, &buffer);
	// The local references to pixels and description end here, whether or not the sample buffer
	// was made.
	CFRelease(pixels);
	CFRelease(description);
	if (error != 0 || !buffer) {
		kelvideo::Quen("CMIOSampleBufferCreateForImageBuffer err {}", error);
		return;
	}

	// Once queued, the buffer is the consumer's, who may release it at once:
	// keep a reference of our own until the host has been told about it.
	CFRetain(buffer);
	if (CMSimpleQueueEnqueue(frames, buffer) != 0) {
		// Both references go: the one retained above and the one from creation.
		CFRelease(buffer);
		CFRelease(buffer);
		return;
	}

	CMIODeviceStreamQueueAlteredProc alteredProc;
	void *alteredRefCon;
	{
		// Copied under the lock and called outside it, so the host's callback never runs while
		// _alteredMutex is held.
		std::lock_guard lock(_alteredMutex);
		alteredProc = _alteredProc;
		alteredRefCon = _alteredRefCon;
	}
	if (alteredProc)
		alteredProc(_objectId.load(), buffer, alteredRefCon);
	// Drops only the extra reference; the one from creation went into the queue.
	CFRelease(buffer);
}

CMVideoFormatDescriptionRef Stream::getFormatDescription()
{
	const Slot &slot = ThisSlot();
	CMVideoFormatDescriptionRef description = nullptr;
	const OSStatus error = CMVideoFormatDescriptionCreate(kCFAllocatorDefault, kCMVideoCodecType_422YpCbCr8,
							      slot.width, slot.height, nullptr, &description);
	if (error != 0)
		kelvideo::Quen("Error {} from CMVideoFormatDescriptionCreate", error);
	return description;
}

bool Stream::hasPropertyWithAddress(const CMIOObjectPropertyAddress &address)
{
	// 'sdir' is reported absent without a log line, although getPropertyDataWithAddress answers
	// it. Unlisted selectors are logged.
	switch (address.mSelector) {
	case "frrg"_4cc:
	case "lchn"_4cc:
	case "lnam"_4cc:
	case "mfrt"_4cc:
	case "nfr#"_4cc:
	case "nfrt"_4cc:
	case "pft "_4cc:
	case "pfta"_4cc:
	case "pmcl"_4cc:
		return true;
	case "sdir"_4cc:
		return false;
	default:
		LogUnhandled("hasPropertyWithAddress", address.mSelector);
		return false;
	}
}

bool Stream::isPropertySettableWithAddress(const CMIOObjectPropertyAddress &address)
{
	// Every selector is logged and refused; nothing on the stream is settable.
	kelvideo::Quen("Stream unhandled isPropertySettableWithAddress for {}",
		       StringFromPropertySelector(address.mSelector));
	return false;
}

uint32_t Stream::getPropertyDataSizeWithAddress(const CMIOObjectPropertyAddress &address, uint32_t, const void *)
{
	// The eight to-do selectors get a size here but no data from getPropertyDataWithAddress;
	// unknown selectors get 0.
	switch (address.mSelector) {
	case "frrg"_4cc:
		return sizeof(AudioValueRange);
	case "lchn"_4cc:
	case "lnam"_4cc:
	case "pft "_4cc:
	case "pfta"_4cc:
	case "pmcl"_4cc:
	case "lccn"_4cc:
	case "lcnn"_4cc:
	case "lmak"_4cc:
		return sizeof(CFTypeRef);
	case "mfrt"_4cc:
	case "nfr#"_4cc:
	case "nfrt"_4cc:
		return sizeof(double);
	case "sdir"_4cc:
	case "ltnc"_4cc:
	case "miff"_4cc:
	case "schn"_4cc:
	case "term"_4cc:
		return sizeof(uint32_t);
	case "ipls"_4cc:
		return 24;
	default:
		kelvideo::Quen("Stream unhandled getPropertyDataSizeWithAddress for {}",
			       StringFromPropertySelector(address.mSelector));
		return 0;
	}
}

OSStatus Stream::getPropertyDataWithAddress(const CMIOObjectPropertyAddress &address, uint32_t, const void *,
					    uint32_t dataSize, uint32_t *dataUsed, void *data)
{
	switch (address.mSelector) {
	case "frrg"_4cc:
		// A range from 30 to 30, a single fixed rate.
		return PutValue(AudioValueRange{ kFrameRate, kFrameRate }, dataSize, dataUsed, data);
	case "lchn"_4cc:
		return PutValue(CFTypeRef(CFSTR("CMIOMinimalSample Stream Element")), dataSize, dataUsed, data);
	case "lnam"_4cc:
		return PutValue(CFTypeRef(CFSTR("CMIOMinimalSample Stream")), dataSize, dataUsed, data);
	case "mfrt"_4cc:
	case "nfr#"_4cc:
	case "nfrt"_4cc:
		return PutValue(kFrameRate, dataSize, dataUsed, data);
	case "pft "_4cc: {
		// Checked before the description is made, so a refused request creates nothing; on success
		// the caller owns the description.
		if (!data || dataSize < sizeof(CFTypeRef))
			return kCMIOHardwareBadPropertySizeError;
		return PutValue(CFTypeRef(getFormatDescription()), dataSize, dataUsed, data);
	}
	case "pfta"_4cc: {
		if (!data || dataSize < sizeof(CFTypeRef))
			return kCMIOHardwareBadPropertySizeError;
		CMVideoFormatDescriptionRef description = getFormatDescription();
		const void *values[] = { description };
		// The array retains its element through kCFTypeArrayCallBacks, so the local reference is
		// dropped after; a null description gives an empty array.
		CFArrayRef array = CFArrayCreate(kCFAllocatorDefault, values, description ? 1 : 0,
						 &kCFTypeArrayCallBacks);
		if (description)
			CFRelease(description);
		return PutValue(CFTypeRef(array), dataSize, dataUsed, data);
	}
	case "pmcl"_4cc: {
		if (!data || dataSize < sizeof(CFTypeRef))
			return kCMIOHardwareBadPropertySizeError;
		// The stream keeps its own reference. The retain gives the caller one per request, and the
		// size check above runs first so a refusal retains nothing.
		CFTypeRef streamClock = clock();
		if (streamClock)
			CFRetain(streamClock);
		return PutValue(streamClock, dataSize, dataUsed, data);
	}
	case "sdir"_4cc:
		// Answered although the stream says it does not have it: hosts
		// may rely on it.
		return PutValue(uint32_t(1), dataSize, dataUsed, data);
	default:
		LogUnhandled("getPropertyDataWithAddress", address.mSelector);
		// Only dataUsed is passed, so the caller's buffer is left untouched.
		return PutNothing(dataUsed);
	}
}

OSStatus Stream::setPropertyDataWithAddress(const CMIOObjectPropertyAddress &address, uint32_t, const void *,
					    uint32_t, const void *)
{
	kelvideo::Quen("Stream unhandled setPropertyDataWithAddress for {}",
		       StringFromPropertySelector(address.mSelector));
	// Reports success although nothing is stored; the value read back afterwards is unchanged.
	return kCMIOHardwareNoError;
}
