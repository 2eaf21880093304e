/*
 * __CFArray keeps its CF references in a vector and owns one reference to each: the constructor
 * retains every value and the destructor releases every value. CFArrayCreate copies the caller's
 * pointer list into it, and the getters check the type through cast, so a reference that is not an
 * array gives 0 or NULL.
 */
#include "Types.h"

// The callbacks argument is ignored by CFArrayCreate; this constant exists only so calls can pass
// it.
const CFArrayCallBacks kCFTypeArrayCallBacks = { 0 };

__CFArray::__CFArray(std::vector<CFTypeRef> items)
	: Object(type()), values(std::move(items))
{
	// The array takes its own reference, so the caller may release the values after creating it.
	for (CFTypeRef value : values)
		CFRetain(value);
}

__CFArray::~__CFArray()
{
	for (CFTypeRef value : values)
		CFRelease(value);
}

bool __CFArray::equals(const Object &other) const
{
	const auto &array = static_cast<const __CFArray &>(other);
	if (values.size() != array.values.size())
		return false;
	for (size_t i = 0; i < values.size(); ++i)
		if (!CFEqual(values[i], array.values[i]))
			return false;
	return true;
}

std::string __CFArray::describe() const
{
	std::string text = "(";
	for (size_t i = 0; i < values.size(); ++i) {
		if (i)
			text += ", ";
		const Object *value = Object::from(values[i]);
		// A null element prints as "null", so (1, null) shows a missing value.
		text += value ? value->describe() : "null";
	}
	return text + ")";
}

CFTypeID __CFArray::type()
{
	// Registered once, on the first call; later calls return the same identifier.
	static const CFTypeID id = kel::cf::registerType("CFArray");
	return id;
}

CFTypeID CFArrayGetTypeID(void)
{
	return __CFArray::type();
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void **values, CFIndex count, const CFArrayCallBacks *)
{
	// A negative count, or a positive count with no values, gives NULL; a count of 0 with a null
	// pointer makes an empty array.
	if (count < 0 || (count > 0 && !values))
		return nullptr;
	return new __CFArray(std::vector<CFTypeRef>(values, values + count));
}

CFIndex CFArrayGetCount(CFArrayRef array)
{
	auto object = kel::cf::cast<__CFArray>(array, __CFArray::type());
	return object ? CFIndex(object->values.size()) : 0;
}

const void *CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index)
{
	auto object = kel::cf::cast<__CFArray>(array, __CFArray::type());
	// An out-of-range index, negative or at the size or beyond, gives NULL rather than reading
	// past the vector.
	if (!object || index < 0 || size_t(index) >= object->values.size())
		return nullptr;
	return object->values[index];
}
