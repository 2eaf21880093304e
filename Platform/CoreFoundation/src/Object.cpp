/*
 * Reference counting, type registration and equality for every object behind a CoreFoundation
 * reference, with the C entry points that forward to them. Retain and release adjust an atomic
 * count, and the release that drops the last reference deletes the object. Immortal objects ignore
 * both calls. Type ids index a process-wide name list guarded by one mutex, and index 0 is held by
 * "unknown".
 */
#include <CoreFoundation/CFRuntime.h>

#include <mutex>
#include <vector>

namespace kel::cf {

namespace {

// Function-local statics are built on first use, so registration works even when it runs from
// another static initialiser.
std::mutex &typeMutex()
{
	static std::mutex mutex;
	return mutex;
}

std::vector<std::string> &typeNames()
{
	static std::vector<std::string> names{ "unknown" };
	return names;
}

} // namespace

Object::~Object() = default;

std::string Object::describe() const
{
	return typeName(type_);
}

void Object::retain() const
{
	if (!immortal_)
		references_.fetch_add(1, std::memory_order_relaxed);
}

void Object::release() const
{
	if (immortal_)
		return;
	// fetch_sub returns the old count, so 1 means this call dropped the last reference. acq_rel
	// makes earlier writes through other references visible before the object is deleted.
	if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1)
		delete this;
}

CFIndex Object::retainCount() const
{
	return immortal_ ? CFIndex(0x7fffffff) : references_.load(std::memory_order_relaxed);
}

CFTypeID registerType(const char *name)
{
	std::lock_guard lock(typeMutex());
	typeNames().emplace_back(name);
	// The first registered type gets id 1, because 0 is "unknown", which is also what CFGetTypeID
	// reports for NULL.
	return typeNames().size() - 1;
}

const char *typeName(CFTypeID type)
{
	std::lock_guard lock(typeMutex());
	if (type >= typeNames().size())
		return "unknown";
	return typeNames()[type].c_str();
}

} // namespace kel::cf

using kel::cf::Object;

CFTypeRef CFRetain(CFTypeRef reference)
{
	if (const Object *object = Object::from(reference))
		object->retain();
	return reference;
}

void CFRelease(CFTypeRef reference)
{
	if (const Object *object = Object::from(reference))
		object->release();
}

CFIndex CFGetRetainCount(CFTypeRef reference)
{
	const Object *object = Object::from(reference);
	return object ? object->retainCount() : 0;
}

CFTypeID CFGetTypeID(CFTypeRef reference)
{
	const Object *object = Object::from(reference);
	return object ? object->typeId() : 0;
}

Boolean CFEqual(CFTypeRef first, CFTypeRef second)
{
	const Object *a = Object::from(first);
	const Object *b = Object::from(second);
	// The same pointer is equal, including two NULLs. The type-id check is what lets each equals
	// override cast its argument to its own class.
	if (a == b)
		return true;
	if (!a || !b || a->typeId() != b->typeId())
		return false;
	return a->equals(*b);
}
