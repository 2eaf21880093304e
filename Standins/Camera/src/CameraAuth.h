#pragma once

#include "CameraProfile.h"

#include <mutex>
#include <set>
#include <string>

// HTTP Basic (RFC 7617) and Digest (RFC 7616: MD5 or MD5-sess, qop "auth",
// charset, username* and userhash) checks of the stand-in camera. User
// names and passwords are compared and hashed as UTF-8 bytes.
class CameraAuth
{
public:
	// Whether the Authorization header value grants access to method+uri
	// under the profile's authentication.
	bool accepts(const CameraProfile &profile, const std::string &authorization,
		     const std::string &method, const std::string &uri);

	// The WWW-Authenticate value of a challenge (a fresh nonce for Digest).
	std::string challenge(const CameraProfile &profile);

	// The header as it may be logged: scheme and user name, never the
	// password or anything derived from it. A Digest user name given as
	// username* is logged after "Digest* ", a hashed one after "Digest# ".
	static std::string loggable(const std::string &authorization);

private:
	bool acceptsBasic(const CameraProfile &profile, const std::string &credentials);
	bool acceptsDigest(const CameraProfile &profile, const std::string &parameters,
			   const std::string &method, const std::string &uri);

	std::mutex mutex_;
	std::set<std::string> nonces_;
};
