/*
 * __CFNumber holds either a double or a long long, together with the type it was created with.
 * CFNumberCreate reads the caller's raw bytes according to the declared type; CFNumberGetValue
 * converts the stored value to the asked type and writes it, and returns false when the written
 * value differs from the stored one. Equality compares mixed kinds as doubles. The two booleans
 * are immortal singletons.
 */
#include "Types.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool isFloatType(CFNumberType type)
{
	return type == kCFNumberFloat32Type || type == kCFNumberFloat64Type ||
	       type == kCFNumberFloatType || type == kCFNumberDoubleType;
}

// Size in bytes of an integer type, 0 for floats and unknown types.
size_t integerSize(CFNumberType type)
{
	// Long is taken as 8 bytes here whatever the platform's long is, so callers must pass 8-byte
	// values for it.
	switch (type) {
	case kCFNumberSInt8Type:
	case kCFNumberCharType:
		return 1;
	case kCFNumberSInt16Type:
	case kCFNumberShortType:
		return 2;
	case kCFNumberSInt32Type:
	case kCFNumberIntType:
		return 4;
	case kCFNumberSInt64Type:
	case kCFNumberLongType:
	case kCFNumberLongLongType:
		return 8;
	default:
		return 0;
	}
}

template<typename T>
bool store(long long value, void *out)
{
	// The value is converted to T and compared back: 300 as int8_t becomes 44, so false is
	// returned while 44 is still written.
	const T narrowed = T(value);
	std::memcpy(out, &narrowed, sizeof(T));
	return (long long)narrowed == value;
}

} // namespace

__CFNumber::__CFNumber(CFNumberType kind, bool floating, long long whole, double fraction)
	: Object(__CFNumber::type()), numberType(kind), isFloat(floating), integer(whole), real(fraction)
{
}

bool __CFNumber::equals(const Object &other) const
{
	const auto &number = static_cast<const __CFNumber &>(other);
	// When either side is a float both are compared as doubles, so an integer 3 equals a float
	// 3.0.
	if (isFloat || number.isFloat)
		return (isFloat ? real : double(integer)) == (number.isFloat ? number.real : double(number.integer));
	return integer == number.integer;
}

std::string __CFNumber::describe() const
{
	return isFloat ? std::to_string(real) : std::to_string(integer);
}

CFTypeID __CFNumber::type()
{
	static const CFTypeID id = kel::cf::registerType("CFNumber");
	return id;
}

__CFBoolean::__CFBoolean(bool v)
	: Object(type()), value(v)
{
	// Immortal, so retains and releases of kCFBooleanTrue and kCFBooleanFalse leave them alone.
	makeImmortal();
}

CFTypeID __CFBoolean::type()
{
	static const CFTypeID id = kel::cf::registerType("CFBoolean");
	return id;
}

const CFBooleanRef kCFBooleanTrue = new __CFBoolean(true);
const CFBooleanRef kCFBooleanFalse = new __CFBoolean(false);

CFTypeID CFBooleanGetTypeID(void)
{
	return __CFBoolean::type();
}

Boolean CFBooleanGetValue(CFBooleanRef boolean)
{
	auto object = kel::cf::cast<__CFBoolean>(boolean, __CFBoolean::type());
	// NULL or a reference that is not a boolean reads as false.
	return object && object->value;
}

CFTypeID CFNumberGetTypeID(void)
{
	return __CFNumber::type();
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void *value)
{
	if (!value)
		return nullptr;
	if (isFloatType(type)) {
		double real = 0;
		// Four-byte floats are read as float and widened, so a stored 0.1f holds the float's
		// value, not the double 0.1.
		if (type == kCFNumberFloat32Type || type == kCFNumberFloatType) {
			float f;
			std::memcpy(&f, value, sizeof f);
			real = f;
		} else {
			std::memcpy(&real, value, sizeof real);
		}
		return new __CFNumber(type, true, 0, real);
	}
	long long integer = 0;
	switch (integerSize(type)) {
	// Each case copies exactly the declared size with memcpy, so the value need not be aligned;
	// signed reads sign-extend, so an 8-bit 0xFF becomes -1.
	case 1: { int8_t v; std::memcpy(&v, value, 1); integer = v; break; }
	case 2: { int16_t v; std::memcpy(&v, value, 2); integer = v; break; }
	case 4: { int32_t v; std::memcpy(&v, value, 4); integer = v; break; }
	case 8: { int64_t v; std::memcpy(&v, value, 8); integer = v; break; }
	// An unknown type gives NULL without reading the value.
	default: return nullptr;
	}
	return new __CFNumber(type, false, integer, 0);
}

CFNumberType CFNumberGetType(CFNumberRef number)
{
	auto object = kel::cf::cast<__CFNumber>(number, __CFNumber::type());
	// 0 is no CFNumberType, so it marks a reference that is not a number.
	return object ? object->numberType : CFNumberType(0);
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void *value)
{
	auto object = kel::cf::cast<__CFNumber>(number, __CFNumber::type());
	if (!object || !value)
		return false;
	if (isFloatType(type)) {
		const double real = object->isFloat ? object->real : double(object->integer);
		if (type == kCFNumberFloat32Type || type == kCFNumberFloatType) {
			const float f = float(real);
			std::memcpy(value, &f, sizeof f);
			// Narrowing to float reports whether the value survived: 0.5 does, so true; 0.1 does
			// not, so false, with the nearest float written.
			return double(f) == real;
		}
		std::memcpy(value, &real, sizeof real);
		// A double holds every stored double exactly, so this path always returns true, though a
		// large integer may lose digits on the way.
		return true;
	}
	long long integer = object->integer;
	bool exact = true;
	if (object->isFloat) {
		// A fraction is cut toward zero: 2.7 gives 2 and -2.5 gives -2, written but reported as
		// not exact.
		const double truncated = std::trunc(object->real);
		exact = truncated == object->real;
		// NaN fails both comparisons and is refused; the maximum rounds up to 2^63 as a double, so
		// the upper bound is strict.
		if (!(truncated >= double(std::numeric_limits<long long>::min()) &&
		      truncated < double(std::numeric_limits<long long>::max())))
			return false;
		integer = (long long)truncated;
	}
	bool fits = false;
	switch (integerSize(type)) {
	case 1: fits = store<int8_t>(integer, value); break;
	case 2: fits = store<int16_t>(integer, value); break;
	case 4: fits = store<int32_t>(integer, value); break;
	case 8: fits = store<int64_t>(integer, value); break;
	default: return false;
	}
	// True only when the value fitted the type and no fraction was dropped.
	return fits && exact;
}
