#pragma once

#include <map>
#include <optional>
#include <string>

// What one stand-in camera answers, read from a profile file and adjusted
// by command-line options.
struct GroupBehaviour {
	enum class Mode { Answer, Silent, Close, Status };

	std::map<std::string, std::string> keys; // answered in key order
	int delayMs = 0;
	Mode mode = Mode::Answer;
	int status = 200;  // for Mode::Status
	std::string body;  // for Mode::Status; empty means the answer lines
};

struct CameraProfile {
	enum class Auth { None, Basic, Digest };

	Auth auth = Auth::None;
	std::string user;     // UTF-8, like every text of the camera
	std::string password; // UTF-8
	// RFC 7616 / 7617 challenge parameters: charset="UTF-8" when set, and for
	// Digest the algorithm (MD5 or MD5-sess) and userhash=true.
	bool charsetUtf8 = false;
	std::string digestAlgorithm = "MD5";
	bool userhash = false;
	int delayMs = 0; // added to every group
	std::string prefix = "var "; // four characters before each key
	std::map<std::string, GroupBehaviour> groups;

	// Reads a JSON profile; throws std::runtime_error with a reason.
	static CameraProfile load(const std::string &path);

	// Applies one command-line option; false when it is not understood.
	bool apply(const std::string &option, const std::string &value);
};

// The path ("command/inquiry.cgi" or "analytics/inquiry.cgi") at which a
// camera answers a group, or nothing for a group it does not know.
std::optional<std::string> pathOfGroup(const std::string &group);

// The answer body: one line per key, CR LF after each.
std::string answerBody(const CameraProfile &profile, const GroupBehaviour &group);
