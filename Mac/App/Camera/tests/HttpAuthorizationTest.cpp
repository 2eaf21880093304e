// Which challenge is answered and how, for headers a camera could send.
#include "HttpAuthorization.h"

#include <gtest/gtest.h>

using parvolo::detail::AnswerChallenges;
using parvolo::detail::AuthRequest;
using parvolo::detail::ParseChallenges;

TEST(HttpAuthorization, AnswersTheBestChallengeItCan)
{
	// The example of RFC 7616 3.9.1: SHA-256 offered first, MD5 second.
	const QByteArray rfcExample =
		"Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=SHA-256, "
		"nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\", "
		"Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=MD5, "
		"nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"";
	const AuthRequest mufasa{"Mufasa", "Circle of Life", "GET", "/dir/index.html",
				 "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ"};
	const AuthRequest tokyo{"\u6771\u4eac", "p\u00e4ss", "GET", "/", "c"};

	struct Case {
		const char *what;
		QByteArray header;
		AuthRequest request;
		std::optional<QByteArray> expected; // the answer, or the part of it that matters
	} cases[] = {
		{"RFC 7616 example, MD5", rfcExample, mufasa,
		 "Digest username=\"Mufasa\", realm=\"http-auth@example.org\", "
		 "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", uri=\"/dir/index.html\", algorithm=MD5, "
		 "response=\"8ca523f5e9506fed4657c9700eebdbec\", opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\", "
		 "qop=auth, nc=00000001, cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\""},
		{"Digest is preferred to Basic offered first", "Basic realm=\"cam\", Digest realm=\"cam\", nonce=\"n\"", tokyo,
		 "Digest username=\"\u6771\u4eac\", realm=\"cam\""},
		{"Basic sends UTF-8", "Basic realm=\"cam\", charset=\"UTF-8\"", tokyo,
		 "Basic " + QByteArray("\u6771\u4eac:p\u00e4ss").toBase64()},
		{"Basic after a Digest that cannot be answered", "Digest realm=\"cam\", nonce=\"n\", qop=\"auth-int\", Basic realm=\"cam\"",
		 tokyo, "Basic "},
		{"escaped quote and comma in a quoted value", "Digest realm=\"a \\\"b\\\", c\", nonce=\"n\"", mufasa,
		 "Digest username=\"Mufasa\", realm=\"a \\\"b\\\", c\", nonce=\"n\""},
		{"charset asks for username*", "Digest realm=\"cam\", nonce=\"n\", charset=UTF-8", tokyo,
		 "Digest username*=UTF-8''%E6%9D%B1%E4%BA%AC, realm=\"cam\""},
		{"no scheme it knows", "Negotiate, NTLM", mufasa, std::nullopt},
		{"no challenge", "", mufasa, std::nullopt},
	};
	for (const Case &c : cases) {
		const std::optional<QByteArray> answer = AnswerChallenges(ParseChallenges(c.header), c.request);
		if (!c.expected) {
			EXPECT_FALSE(answer) << c.what;
			continue;
		}
		ASSERT_TRUE(answer) << c.what;
		EXPECT_TRUE(answer->startsWith(*c.expected)) << c.what << "\n" << answer->toStdString();
	}
}
