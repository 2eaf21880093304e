/*
 * One object class per public reference type. Each derives from the runtime's Object, passes its
 * registered type id, and holds its value in const fields set once at construction. CFEqual
 * compares only objects that share a type id, which is what lets each equals override cast the
 * other object down to its own class.
 */
#pragma once

// The object classes behind the public references.

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRuntime.h>

#include <array>
#include <string>
#include <vector>

// text is const, so pointers handed out by CFStringGetCStringPtr stay valid for the object's whole
// life.
struct __CFString : kel::cf::Object {
	explicit __CFString(std::string value);
	bool equals(const Object &other) const override;
	std::string describe() const override { return text; }
	static CFTypeID type();

	const std::string text;
};

struct __CFBoolean : kel::cf::Object {
	explicit __CFBoolean(bool value);
	std::string describe() const override { return value ? "true" : "false"; }
	static CFTypeID type();

	const bool value;
};

struct __CFNumber : kel::cf::Object {
	__CFNumber(CFNumberType type, bool isFloat, long long integer, double real);
	bool equals(const Object &other) const override;
	std::string describe() const override;
	static CFTypeID type();

	const CFNumberType numberType;
	const bool isFloat;
	const long long integer;
	const double real;
};

struct __CFUUID : kel::cf::Object {
	explicit __CFUUID(const std::array<uint8_t, 16> &bytes);
	bool equals(const Object &other) const override;
	std::string describe() const override;
	static CFTypeID type();

	const std::array<uint8_t, 16> bytes;
};

// The tests show creating an array raises each value's count by one, and releasing the array
// lowers it again.
struct __CFArray : kel::cf::Object {
	explicit __CFArray(std::vector<CFTypeRef> values);
	~__CFArray() override;
	bool equals(const Object &other) const override;
	std::string describe() const override;
	static CFTypeID type();

	const std::vector<CFTypeRef> values;
};

struct __CFURL : kel::cf::Object {
	explicit __CFURL(std::string path);
	bool equals(const Object &other) const override;
	std::string describe() const override { return "file://" + path; }
	static CFTypeID type();

	const std::string path;
};

struct __CFBundle : kel::cf::Object {
	explicit __CFBundle(std::string folder);
	std::string describe() const override { return folder; }
	static CFTypeID type();

	const std::string folder;
};

// Text of a string reference, empty for NULL or another type.
std::string textOf(CFStringRef string);
