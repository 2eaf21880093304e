#include "Utf8Check.h"

#include <gtest/gtest.h>

using namespace tobrix_logger::detail;

TEST(Utf8Check, AcceptsWellFormedText)
{
	for (const char *text : { "", "plain", "caf\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
				  "\xf4\x8f\xbf\xbf", "\xed\x9f\xbf" })
		EXPECT_FALSE(findUtf8Error(text)) << text;
}

TEST(Utf8Check, FindsTheBadSequence)
{
	const struct {
		std::string text;
		size_t validUpTo;
		std::optional<size_t> badLength;
	} cases[] = {
		{ "ab\x80", 2, 1 },			// lone continuation byte
		{ "\xc0\x80", 0, 1 },			// overlong two-byte form
		{ "x\xe0\x80\x80", 1, 1 },		// overlong three-byte form
		{ "\xed\xa0\x80", 0, 1 },		// surrogate
		{ "\xf4\x90\x80\x80", 0, 1 },		// above U+10FFFF
		{ "\xf5\x80\x80\x80", 0, 1 },		// no such lead byte
		{ "\xff", 0, 1 },
		{ "ok\xe2\x82x", 2, 2 },		// sequence broken after two bytes
		{ "\xf0\x9f\x98z", 0, 3 },
		{ "end\xe2\x82", 3, std::nullopt },	// text ends inside a sequence
		{ "\xf0", 0, std::nullopt },
	};
	for (const auto &c : cases) {
		const auto error = findUtf8Error(c.text);
		ASSERT_TRUE(error) << c.text;
		EXPECT_EQ(error->validUpTo, c.validUpTo) << c.text;
		EXPECT_EQ(error->badLength, c.badLength) << c.text;
	}
}
