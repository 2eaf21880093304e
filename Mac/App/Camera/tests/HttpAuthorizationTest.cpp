// Which challenge is answered and how, for headers a camera could send.
#include "HttpAuthorization.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <span>

using parvolo::detail::AnswerChallenges;
using parvolo::detail::AuthAnswer;
using parvolo::detail::AuthRequest;
using parvolo::detail::ParseChallenges;

namespace {

struct Case {
	const char *what;
	QByteArray header;
	AuthRequest request;
	std::optional<QByteArray> expected; // the answer, or the part of it that matters
	bool refused = false;		    // answerable, but the credentials must not go out
};

// Each header is parsed and answered. A non-empty refusal must match refused. With no expected
// value no Authorization may come out; otherwise it must start with expected, so a case can pin
// just the scheme or the leading parameters.
void checkCases(std::span<const Case> cases)
{
	for (const Case &c : cases) {
		const AuthAnswer answer = AnswerChallenges(ParseChallenges(c.header), c.request);
		EXPECT_EQ(!answer.refusal.isEmpty(), c.refused) << c.what;
		if (!c.expected) {
			// gtest builds the message only when the check fails, that is when authorization holds
			// a value, so the dereference happens only then.
			EXPECT_FALSE(answer.authorization) << c.what << "\n" << answer.authorization->toStdString();
			continue;
		}
		// An ASSERT here returns from checkCases, skipping the remaining cases of that list.
		ASSERT_TRUE(answer.authorization) << c.what;
		EXPECT_TRUE(answer.authorization->startsWith(*c.expected))
			<< c.what << "\n" << answer.authorization->toStdString();
	}
}

QByteArray md5Hex(const QByteArray &text)
{
	// Lowercase hex, the form Digest hashes are written in.
	return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// The last field is the cnonce, as mufasa's matches the cnonce in its expected answer. A fixed
// cnonce keeps the computed response repeatable.
const AuthRequest admin{"admin", "pw", "GET", "/", "c"};

} // namespace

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
	// A non-ASCII user and password show how Basic and username* encode text.
	const AuthRequest tokyo{"\u6771\u4eac", "p\u00e4ss", "GET", "/", "c"};

	// Although SHA-256 is offered first, the expected answer uses MD5. Digest wins over an earlier
	// Basic, and a Digest offering only auth-int falls back to Basic. charset=UTF-8 turns the user
	// name into a percent-encoded username*. Empty list elements and spaces are tolerated, and a
	// bare token value is sent back quoted. A token68 challenge is skipped rather than ending the
	// list.
	const Case cases[] = {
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
		{"empty list elements, spaces around '=' and commas", ", Digest realm = \"cam\" ,, nonce= n ,", admin,
		 "Digest username=\"admin\", realm=\"cam\", nonce=\"n\""},
		{"a token68 challenge before another", "Negotiate abc==, Basic realm=\"cam\"", admin, "Basic "},
		{"MD5-sess with qop", "Digest realm=\"cam\", nonce=\"n\", algorithm=MD5-sess, qop=auth", admin,
		 "Digest username=\"admin\", realm=\"cam\", nonce=\"n\", uri=\"/\", algorithm=MD5-sess"},
	};
	checkCases(cases);
}

// A challenge that cannot be read is dropped whole, with everything after
// it: its words must never be taken for challenges of their own.
TEST(HttpAuthorization, DropsChallengesItCannotRead)
{
	// Each header yields nothing unless a fully read challenge came before the damage. A parameter
	// named twice differs: names match without regard to case ("nonce" and "Nonce"), and only its
	// own challenge is spoiled, so a later Basic is still answered.
	const Case cases[] = {
		{"unescaped quote inside a quoted value",
		 "Digest realm=\"Login to \"Basic\" Camera\", nonce=\"abc\", qop=\"auth\"", admin, std::nullopt},
		{"unquoted value with spaces", "Digest realm=My Basic Cam, nonce=\"abc\", qop=\"auth\"", admin,
		 std::nullopt},
		{"Negotiate with a token68", "Negotiate basic", admin, std::nullopt},
		{"Bearer with a token68", "Bearer basic", admin, std::nullopt},
		{"a token cannot hold '/' or '='", "Digest realm=cam, nonce=abc/def==, qop=auth", admin, std::nullopt},
		{"a quoted value never closed", "Basic realm=\"cam", admin, std::nullopt},
		{"a control character in a quoted value", "Basic realm=\"c\x01" "am\"", admin, std::nullopt},
		{"challenges read whole before the damage stay", "Basic realm=\"cam\", Digest realm=My Cam, nonce=\"n\"",
		 admin, "Basic "},
		{"a parameter named twice", "Digest realm=\"cam\", nonce=\"a\", Nonce=\"b\"", admin, std::nullopt},
		{"a parameter named twice spoils only its challenge",
		 "Digest realm=\"cam\", nonce=\"a\", nonce=\"b\", Basic realm=\"cam\"", admin, "Basic "},
		// A cnonce the answer does not carry cannot be checked by anyone.
		{"MD5-sess without qop", "Digest realm=\"cam\", nonce=\"n0\", algorithm=MD5-sess", admin, std::nullopt},
		{"MD5-sess without qop is skipped like an unknown algorithm",
		 "Digest realm=\"cam\", nonce=\"n0\", algorithm=MD5-sess, Basic realm=\"cam\"", admin, "Basic "},
	};
	checkCases(cases);
}

TEST(HttpAuthorization, RefusesCredentialsThatCannotTravel)
{
	// qop="auth" makes the Digest challenge answerable, so any refusal comes from the credentials
	// alone.
	const QByteArray digest = "Digest realm=\"cam\", nonce=\"n\", qop=\"auth\"";
	const QByteArray basic = "Basic realm=\"cam\"";
	const auto request = [](const char *user, const char *password) {
		return AuthRequest{QString::fromUtf8(user), QString::fromUtf8(password), "GET", "/", "c"};
	};
	// A refused case has a challenge it could answer but sends no Authorization. CR LF, a C1
	// control, tab and DEL are refused under both schemes. A colon is refused only in a Basic user
	// name, since Basic joins user and password with one; in a password it is kept as "admin:p:w".
	// When nothing can be answered, nothing is refused, even for a bad user name.
	const Case cases[] = {
		{"line break in a Digest user name", digest, request("us\r\nX-Injected: 1", "pw"), std::nullopt, true},
		{"C1 control in a Digest password", digest, request("admin", "p\u0085w"), std::nullopt, true},
		{"tab in a Digest user name under charset", digest + ", charset=UTF-8", request("ad\tmin", "pw"),
		 std::nullopt, true},
		{"DEL in a Basic password", basic, request("admin", "p\x7fw"), std::nullopt, true},
		{"colon in a Basic user name", basic, request("ad:min", "pw"), std::nullopt, true},
		{"colon in a Digest user name is fine", digest, request("ad:min", "pw"), "Digest username=\"ad:min\""},
		{"colon in a Basic password is fine", basic, request("admin", "p:w"),
		 "Basic " + QByteArray("admin:p:w").toBase64()},
		{"nothing to answer, nothing refused", "Negotiate", request("us\r\nX: 1", "pw"), std::nullopt},
	};
	checkCases(cases);

	// The refusal text must not echo the user name or the password, checked through their
	// distinctive parts.
	const AuthAnswer injected = AnswerChallenges(ParseChallenges(digest), request("us\r\nX-Injected: 1", "Pw-7"));
	EXPECT_FALSE(injected.refusal.contains("Injected"));
	EXPECT_FALSE(injected.refusal.contains("Pw-7"));
}

// Under charset=UTF-8 both sides agree on one form of the same text.
TEST(HttpAuthorization, NormalizesUnderUtf8Charset)
{
	// The user and password are written as a base letter followed by a combining diaeresis. Under
	// charset=UTF-8 the composed form is hashed and sent; without a charset the bytes go as typed.
	const AuthRequest decomposed{"Jo\u0308rg", "pa\u0308ss", "GET", "/", "c"};
	const QByteArray ha2 = md5Hex("GET:/");
	// Without qop, response = MD5(HA1 ":" nonce ":" HA2), with HA1 = MD5(user:realm:password) and
	// HA2 = MD5(method:uri), and no nc or cnonce.
	const QByteArray composedResponse = md5Hex(md5Hex("J\u00f6rg:cam:p\u00e4ss") + ":n:" + ha2);
	const QByteArray typedResponse = md5Hex(md5Hex("Jo\u0308rg:cam:pa\u0308ss") + ":n:" + ha2);
	// With userhash=true the user name sent is MD5 of composed user ":" realm. Basic with a
	// charset also sends the composed form.
	const Case cases[] = {
		{"Digest with charset", "Digest realm=\"cam\", nonce=\"n\", charset=UTF-8", decomposed,
		 "Digest username*=UTF-8''J%C3%B6rg, realm=\"cam\", nonce=\"n\", uri=\"/\", response=\"" +
			 composedResponse + "\""},
		{"Digest with charset and user name hashing", "Digest realm=\"cam\", nonce=\"n\", charset=UTF-8, userhash=true",
		 decomposed,
		 "Digest username=\"" + md5Hex("J\u00f6rg:cam") + "\", realm=\"cam\", nonce=\"n\", uri=\"/\", response=\"" +
			 composedResponse + "\""},
		{"Digest without charset: as typed", "Digest realm=\"cam\", nonce=\"n\"", decomposed,
		 "Digest username=\"Jo\u0308rg\", realm=\"cam\", nonce=\"n\", uri=\"/\", response=\"" + typedResponse + "\""},
		{"Basic with charset", "Basic realm=\"cam\", charset=\"UTF-8\"", decomposed,
		 "Basic " + QByteArray("J\u00f6rg:p\u00e4ss").toBase64()},
		{"Basic without charset: as typed", "Basic realm=\"cam\"", decomposed,
		 "Basic " + QByteArray("Jo\u0308rg:pa\u0308ss").toBase64()},
	};
	checkCases(cases);
}
