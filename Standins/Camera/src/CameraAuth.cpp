#include "CameraAuth.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <map>

namespace {

const char *kRealm = "KEL camera";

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
	std::string out((text.size() / 4 + 1) * 3, '\0');
	const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
				      reinterpret_cast<const unsigned char *>(text.data()),
				      int(text.size()));
	if (n < 0)
		return {};
	out.resize(size_t(n));
	// EVP_DecodeBlock keeps the zero bytes that stand for padding.
	size_t padding = 0;
	for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it)
		++padding;
	out.resize(out.size() - std::min(padding, out.size()));
	return out;
}

// key=value or key="value" pairs of a Digest header.
std::map<std::string, std::string> digestParameters(const std::string &text)
{
	std::map<std::string, std::string> out;
	size_t i = 0;
	while (i < text.size()) {
		while (i < text.size() && (text[i] == ' ' || text[i] == ','))
			++i;
		const size_t equals = text.find('=', i);
		if (equals == std::string::npos)
			break;
		std::string key = text.substr(i, equals - i);
		i = equals + 1;
		std::string value;
		if (i < text.size() && text[i] == '"') {
			const size_t end = text.find('"', i + 1);
			if (end == std::string::npos)
				break;
			value = text.substr(i + 1, end - i - 1);
			i = end + 1;
		} else {
			const size_t end = text.find(',', i);
			value = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
			i = end == std::string::npos ? text.size() : end;
		}
		out[key] = value;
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
	return base64Decode(credentials) == profile.user + ":" + profile.password;
}

bool CameraAuth::acceptsDigest(const CameraProfile &profile, const std::string &parameters,
			       const std::string &method, const std::string &uri)
{
	auto p = digestParameters(parameters);
	{
		std::lock_guard lock(mutex_);
		if (!nonces_.count(p["nonce"]))
			return false;
	}
	if (p["username"] != profile.user || p["realm"] != kRealm || p["uri"] != uri)
		return false;
	const std::string ha1 = md5Hex(profile.user + ":" + kRealm + ":" + profile.password);
	const std::string ha2 = md5Hex(method + ":" + p["uri"]);
	std::string expected;
	if (p.count("qop"))
		expected = md5Hex(ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" + p["cnonce"] + ":" +
				  p["qop"] + ":" + ha2);
	else
		expected = md5Hex(ha1 + ":" + p["nonce"] + ":" + ha2);
	return p["response"] == expected;
}

std::string CameraAuth::challenge(const CameraProfile &profile)
{
	if (profile.auth == CameraProfile::Auth::Basic)
		return std::string("Basic realm=\"") + kRealm + "\"";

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
	return std::string("Digest realm=\"") + kRealm + "\", qop=\"auth\", algorithm=MD5, nonce=\"" +
	       nonce + "\"";
}

std::string CameraAuth::loggable(const std::string &authorization)
{
	if (authorization.rfind("Basic ", 0) == 0) {
		const std::string plain = base64Decode(authorization.substr(6));
		return "Basic " + plain.substr(0, plain.find(':'));
	}
	if (authorization.rfind("Digest ", 0) == 0)
		return "Digest " + digestParameters(authorization.substr(7))["username"];
	return authorization.empty() ? std::string() : std::string("other");
}
