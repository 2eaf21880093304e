#pragma once

// For the stand-in frameworks built on this one: the base class of every
// object that CFRetain and CFRelease manage. Not for plug-in code.

#ifndef __cplusplus
#error "CFRuntime.h is for C++ frameworks"
#endif

#include <CoreFoundation/CFBase.h>

#include <atomic>
#include <string>

namespace kel::cf {

class CF_EXPORT Object
{
public:
	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;
	virtual ~Object();

	CFTypeID typeId() const { return type_; }

	virtual bool equals(const Object &other) const { return this == &other; }
	virtual CFHashCode hash() const { return CFHashCode(reinterpret_cast<uintptr_t>(this)); }
	// A short text for log lines.
	virtual std::string describe() const;

	void retain() const;
	void release() const;
	CFIndex retainCount() const;

	// Never freed; retain and release leave it alone.
	void makeImmortal() { immortal_ = true; }

	// The object behind a CF reference, or nullptr.
	static const Object *from(CFTypeRef reference) { return static_cast<const Object *>(reference); }
	CFTypeRef reference() const { return static_cast<CFTypeRef>(this); }

protected:
	// Starts with one reference, owned by its creator.
	explicit Object(CFTypeID type) : type_(type) {}

private:
	const CFTypeID type_;
	mutable std::atomic<long> references_{1};
	bool immortal_ = false;
};

// A new type identifier for a class of objects, for CFGetTypeID.
CF_EXPORT CFTypeID registerType(const char *name);
// The name given to registerType, or "unknown".
CF_EXPORT const char *typeName(CFTypeID type);

// The object as T when its type matches, else nullptr.
template<typename T>
const T *cast(CFTypeRef reference, CFTypeID type)
{
	const Object *object = Object::from(reference);
	if (!object || object->typeId() != type)
		return nullptr;
	return static_cast<const T *>(object);
}

} // namespace kel::cf
