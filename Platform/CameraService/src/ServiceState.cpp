#include "kel/camera/ServiceState.h"

#include <CoreFoundation/CFRuntime.h>

#include <atomic>
#include <mutex>
#include <string>

namespace {

struct Registry {
	std::mutex mutex;
	// IDs start just after the system object, so the first ID handed out is
	// kCMIOObjectSystemObject + 1.
	CMIOObjectID nextId = kCMIOObjectSystemObject + 1;
	std::vector<kel::camera::ObjectRecord> objects;
	OSStatus createFailure = 0;
	OSStatus publishFailure = 0;
	// These two are atomics and are read without the mutex, because pixel buffer creation asks for
	// them every time.
	std::atomic<size_t> rowPadding{ 0 };
	std::atomic<bool> markNewPixels{ true };
};

Registry &registry()
{
	// The registry is never destroyed, so calls made while the program exits still find it.
	static Registry *state = new Registry; // lives until exit
	return *state;
}

struct StreamClock : kel::cf::Object {
	StreamClock(std::string clockName, const void *source)
		: Object(type()), name(std::move(clockName)), sourceIdentifier(source)
	{
	}
	std::string describe() const override { return name; }
	static CFTypeID type()
	{
		static const CFTypeID id = kel::cf::registerType("CMIOStreamClock");
		return id;
	}

	const std::string name;
	const void *const sourceIdentifier;
	mutable std::mutex mutex;
	// Guarded by mutex, because events are posted on one thread and read by clockState on another.
	kel::camera::ClockState state{};
};

} // namespace

namespace kel::camera {

CMIOObjectID newObjectId()
{
	Registry &state = registry();
	std::lock_guard lock(state.mutex);
	return state.nextId++;
}

std::vector<ObjectRecord> objectsOf(CMIOHardwarePlugInRef plugIn)
{
	Registry &state = registry();
	std::lock_guard lock(state.mutex);
	std::vector<ObjectRecord> found;
	for (const auto &record : state.objects)
		if (record.plugIn == plugIn)
			found.push_back(record);
	return found;
}

void failNextObjectCreate(OSStatus status)
{
	Registry &state = registry();
	std::lock_guard lock(state.mutex);
	state.createFailure = status;
}

void failNextPublish(OSStatus status)
{
	Registry &state = registry();
	std::lock_guard lock(state.mutex);
	state.publishFailure = status;
}

void setPixelRowPadding(size_t bytes)
{
	registry().rowPadding.store(bytes);
}

size_t pixelRowPadding()
{
	return registry().rowPadding.load();
}

void setMarkNewPixelBuffers(bool mark)
{
	registry().markNewPixels.store(mark);
}

bool markNewPixelBuffers()
{
	return registry().markNewPixels.load();
}

ClockState clockState(CFTypeRef clock)
{
	// Anything that is not a stream clock gives an all-zero state.
	const auto *object = kel::cf::cast<StreamClock>(clock, StreamClock::type());
	if (!object)
		return {};
	std::lock_guard lock(object->mutex);
	return object->state;
}

} // namespace kel::camera

OSStatus CMIOObjectCreate(CMIOHardwarePlugInRef owningPlugIn, CMIOObjectID owner, CMIOClassID classID,
			  CMIOObjectID *objectID)
{
	if (!objectID || !owningPlugIn)
		return kCMIOHardwareIllegalOperationError;
	Registry &state = registry();
	std::lock_guard lock(state.mutex);
	// An injected failure is used up by the first create call of any plug-in, and it consumes no
	// ID.
	if (state.createFailure) {
		const OSStatus failure = state.createFailure;
		state.createFailure = 0;
		return failure;
	}
	*objectID = state.nextId++;
	// A new record is neither published nor dead until CMIOObjectsPublishedAndDied marks it.
	state.objects.push_back({ *objectID, owner, classID, owningPlugIn, false, false });
	return kCMIOHardwareNoError;
}

OSStatus CMIOObjectsPublishedAndDied(CMIOHardwarePlugInRef owningPlugIn, CMIOObjectID owner,
				     uint32_t numberPublished, const CMIOObjectID *published,
				     uint32_t numberDead, const CMIOObjectID *dead)
{
	// Counts given without arrays are refused before the injected failure is looked at, so that
	// failure stays pending.
	if ((numberPublished && !published) || (numberDead && !dead))
		return kCMIOHardwareIllegalOperationError;
	Registry &state = registry();
	std::lock_guard lock(state.mutex);
	if (state.publishFailure) {
		const OSStatus failure = state.publishFailure;
		state.publishFailure = 0;
		return failure;
	}
	// Only objects that this plug-in created under this owner can change.
	auto mark = [&](CMIOObjectID id, bool isPublished) {
		for (auto &record : state.objects)
			if (record.id == id && record.plugIn == owningPlugIn && record.owner == owner) {
				(isPublished ? record.published : record.dead) = true;
				return true;
			}
		return false;
	};
	// Published IDs are handled before dead ones, and handling stops at the first unknown ID with
	// earlier marks kept. For example, published {5, 99} with 99 unknown leaves 5 published and
	// returns the bad-object error.
	for (uint32_t i = 0; i < numberPublished; ++i)
		if (!mark(published[i], true))
			return kCMIOHardwareBadObjectError;
	for (uint32_t i = 0; i < numberDead; ++i)
		if (!mark(dead[i], false))
			return kCMIOHardwareBadObjectError;
	return kCMIOHardwareNoError;
}

OSStatus CMIOStreamClockCreate(CFAllocatorRef, CFStringRef clockName, const void *sourceIdentifier, CMTime,
			       uint32_t, uint32_t, CFTypeRef *clock)
{
	if (!clock)
		return kCMIOHardwareIllegalOperationError;
	// When the string gives no direct UTF-8 pointer, the clock's name is empty.
	const char *name = CFStringGetCStringPtr(clockName, kCFStringEncodingUTF8);
	*clock = new StreamClock(name ? name : "", sourceIdentifier);
	return kCMIOHardwareNoError;
}

OSStatus CMIOStreamClockPostTimingEvent(CMTime eventTime, uint64_t hostTime, Boolean resynchronize, CFTypeRef clock)
{
	const auto *object = kel::cf::cast<StreamClock>(clock, StreamClock::type());
	if (!object)
		return kCMIOHardwareBadObjectError;
	std::lock_guard lock(object->mutex);
	// The cast gives a const pointer, and the state is written through it while the clock's mutex
	// is held.
	auto &state = const_cast<StreamClock *>(object)->state;
	// Three posts leave events at 3, with the times and resynchronize flag of the third post.
	++state.events;
	state.lastEventTime = eventTime;
	state.lastHostTime = hostTime;
	state.lastResynchronize = resynchronize;
	return kCMIOHardwareNoError;
}
