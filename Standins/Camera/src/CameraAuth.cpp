#include "CameraAuth.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <map>
#include <optional>

namespace {

const char *kRealm = "KEL camera";

// Lower-case hex of the MD5 digest, two characters per byte, as Digest hashes are compared.
std::string md5Hex(const std::string &text)
{
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int length = 0;
	EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
	static const char *hex = "0123456789abcdef";
	std::string out;
	for (unsigned int i = 0; i < length; ++i) {
		out += hex[digest[i] >> 4];
		out += hex[digest[i] & 15];
	}
	return out;
}

std::string base64Decode(const std::string &text)
{
	// EVP_DecodeBlock writes three bytes per four input characters, so this size always has room.
	std::string out((text.size() / 4 + 1) * 3, '\0');
	const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
				      reinterpret_cast<const unsigned char *>(text.data()),
				      int(text.size()));
	// Invalid base64 yields an empty string, which can never equal user + ":" + password, since
	// that holds at least the colon.
	if (n < 0)
		return {};
	out.resize(size_t(n));
	// EVP_DecodeBlock keeps the zero bytes that stand for padding.
	size_t padding = 0;
	// Example: four characters ending in two '=' give n = 3, and dropping two bytes leaves the one
	// real byte.
	for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it)
		++padding;
	out.resize(out.size() - std::min(padding, out.size()));
	return out;
}

// key=value or key="value" pairs of a Digest header, names in lower case,
// quoted values with their backslash escapes undone.
std::map<std::string, std::string> digestParameters(const std::string &text)
{
	std::map<std::string, std::string> out;
	size_t i = 0;
	// Example: username="a\"b", nc=00000001 gives username a"b and nc 00000001. A later duplicate
	// key overwrites the earlier one.
	while (i < text.size()) {
		while (i < text.size() && (text[i] == ' ' || text[i] == ','))
			++i;
		const size_t equals = text.find('=', i);
		if (equals == std::string::npos)
			break;
		std::string key = text.substr(i, equals - i);
		while (!key.empty() && key.back() == ' ')
			key.pop_back();
		for (char &c : key)
			c = char(std::tolower(static_cast<unsigned char>(c)));
		i = equals + 1;
		while (i < text.size() && text[i] == ' ')
			++i;
		std::string value;
		if (i < text.size() && text[i] == '"') {
			for (++i; i < text.size() && text[i] != '"'; ++i) {
				// A backslash is dropped and the character after it kept as it is.
				if (text[i] == '\\' && i + 1 < text.size())
					++i;
				value += text[i];
			}
			// An unterminated quoted value is discarded along with everything after it.
			if (i >= text.size())
				break; // no closing quote
			++i;
		} else {
			// An unquoted value runs to the next comma or the end, trailing spaces removed.
			const size_t end = text.find(',', i);
			value = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
			while (!value.empty() && value.back() == ' ')
				value.pop_back();
			i = end == std::string::npos ? text.size() : end;
		}
		out[key] = value;
	}
	return out;
}

bool equalsIgnoringCase(const std::string &a, const std::string &b)
{
	if (a.size() != b.size())
		return false;
	for (size_t i = 0; i < a.size(); ++i)
		if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
			return false;
	return true;
}

// Printable ASCII only: a user name that can stand in a quoted string as it is.
bool plainAscii(const std::string &text)
{
	for (unsigned char c : text)
		if (c < 0x20 || c > 0x7e)
			return false;
	return true;
}

// The text of an RFC 5987 ext-value (UTF-8'language'percent-encoded), or
// nothing when it is not one in UTF-8.
std::optional<std::string> decodeExtValue(const std::string &value)
{
	// Example: UTF-8''J%C3%BC has its quotes at 5 and 6, an empty language, and decodes to the
	// bytes J, 0xC3, 0xBC. The charset name is compared without regard to case.
	const size_t first = value.find('\'');
	const size_t second = first == std::string::npos ? first : value.find('\'', first + 1);
	if (second == std::string::npos || !equalsIgnoringCase(value.substr(0, first), "UTF-8"))
		return std::nullopt;
	std::string out;
	for (size_t i = second + 1; i < value.size(); ++i) {
		if (value[i] != '%') {
			out += value[i];
			continue;
		}
		// A percent sign without two hex digits after it makes the whole value invalid.
		if (i + 2 >= value.size() || !std::isxdigit(static_cast<unsigned char>(value[i + 1])) ||
		    !std::isxdigit(static_cast<unsigned char>(value[i + 2])))
			return std::nullopt;
		out += char(std::stoi(value.substr(i + 1, 2), nullptr, 16));
		i += 2;
	}
	return out;
}

} // namespace

bool CameraAuth::accepts(const CameraProfile &profile, const std::string &authorization,
			 const std::string &method, const std::string &uri)
{
	switch (profile.auth) {
	case CameraProfile::Auth::None:
		return true;
	case CameraProfile::Auth::Basic:
		// The scheme prefix is matched case-sensitively and must be followed by one space.
		if (authorization.rfind("Basic ", 0) != 0)
			return false;
		return acceptsBasic(profile, authorization.substr(6));
	case CameraProfile::Auth::Digest:
		if (authorization.rfind("Digest ", 0) != 0)
			return false;
		return acceptsDigest(profile, authorization.substr(7), method, uri);
	}
	return false;
}

bool CameraAuth::acceptsBasic(const CameraProfile &profile, const std::string &credentials)
{
	// The decoded bytes must equal user:password exactly, so a wrong user or password fails the
	// same way.
	return base64Decode(credentials) == profile.user + ":" + profile.password;
}

bool CameraAuth::acceptsDigest(const CameraProfile &profile, const std::string &parameters,
			       const std::string &method, const std::string &uri)
{
	auto p = digestParameters(parameters);
	{
		// The lock covers only the nonce lookup, as challenge may insert on another thread.
		std::lock_guard lock(mutex_);
		if (!nonces_.count(p["nonce"]))
			return false;
	}
	if (p["realm"] != kRealm || p["uri"] != uri)
		return false;
	// Without an algorithm parameter the client is taken to use MD5, which must then be the
	// profile's algorithm.
	if (!equalsIgnoringCase(p.count("algorithm") ? p["algorithm"] : "MD5", profile.digestAlgorithm))
		return false;

	// The user name comes in one of three forms, never in two at once.
	if (p.count("username") && p.count("username*"))
		return false;
	// With userhash=true the username is MD5 of user:realm, and only a profile that offers
	// userhash accepts it.
	if (equalsIgnoringCase(p["userhash"], "true")) {
		if (!profile.userhash || p["username"] != md5Hex(profile.user + ":" + kRealm))
			return false;
	} else if (p.count("username*")) {
		if (decodeExtValue(p["username*"]) != profile.user)
			return false;
	} else {
		// Under charset=UTF-8 a name beyond ASCII must come as username*.
		if (profile.charsetUtf8 && !plainAscii(profile.user))
			return false;
		if (!p.count("username") || p["username"] != profile.user)
			return false;
	}

	// HA1 = MD5(user:realm:password); for MD5-sess it is hashed again with the nonce and cnonce.
	std::string ha1 = md5Hex(profile.user + ":" + kRealm + ":" + profile.password);
	if (profile.digestAlgorithm == "MD5-sess")
		ha1 = md5Hex(ha1 + ":" + p["nonce"] + ":" + p["cnonce"]);
	const std::string ha2 = md5Hex(method + ":" + p["uri"]);
	std::string expected;
	// With qop the response also covers nc, cnonce and qop; without it only nonce and HA2.
	if (p.count("qop"))
		expected = md5Hex(ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" + p["cnonce"] + ":" +
				  p["qop"] + ":" + ha2);
	else
		expected = md5Hex(ha1 + ":" + p["nonce"] + ":" + ha2);
	// A missing response parameter is empty and never equals a 32-character hash.
	return p["response"] == expected;
}

std::string CameraAuth::challenge(const CameraProfile &profile)
{
	const std::string charset = profile.charsetUtf8 ? ", charset=\"UTF-8\"" : "";
	if (profile.auth == CameraProfile::Auth::Basic)
		return std::string("Basic realm=\"") + kRealm + "\"" + charset;

	// Sixteen random bytes give a 32-character hex nonce.
	unsigned char random[16];
	RAND_bytes(random, sizeof(random));
	std::string nonce;
	static const char *hex = "0123456789abcdef";
	for (unsigned char c : random) {
		nonce += hex[c >> 4];
		nonce += hex[c & 15];
	}
	{
		std::lock_guard lock(mutex_);
		nonces_.insert(nonce);
	}
	// The algorithm token is sent unquoted, and charset and userhash only when the profile sets
	// them.
	return std::string("Digest realm=\"") + kRealm + "\", qop=\"auth\", algorithm=" +
	       profile.digestAlgorithm + ", nonce=\"" + nonce + "\"" + charset +
	       (profile.userhash ? ", userhash=true" : "");
}

std::string CameraAuth::loggable(const std::string &authorization)
{
	if (authorization.rfind("Basic ", 0) == 0) {
		// Only the part before the first colon is kept, so the password never reaches the log.
		const std::string plain = base64Decode(authorization.substr(6));
		return "Basic " + plain.substr(0, plain.find(':'));
	}
	if (authorization.rfind("Digest ", 0) == 0) {
		auto p = digestParameters(authorization.substr(7));
		if (p.count("username*"))
			return "Digest* " + decodeExtValue(p["username*"]).value_or(p["username*"]);
		if (equalsIgnoringCase(p["userhash"], "true"))
			return "Digest# " + p["username"];
		return "Digest " + p["username"];
	}
	// A header of any other scheme is logged only as "other", an absent one as empty.
	return authorization.empty() ? std::string() : std::string("other");
}
