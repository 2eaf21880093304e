#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kel::platform {

// The platform's temporary folder ("/tmp/"), always with a trailing slash.
// Holds the marker file, the log files and the socket folders.
std::string tempRoot();

// tempRoot() followed by name.
std::string tempPath(std::string_view name);

// Folder of the streaming program "Webcam", with a trailing slash.
std::string webcamFolder();

// The account's home folder from the user database (not $HOME).
std::string userHomeFolder();

// In test builds, the value of the environment variable when it is set and
// not empty; always empty in other builds, so a user's environment cannot
// move the fixed folders and addresses.
std::optional<std::string> testOverride(const char *variable);

// True in test builds, whose fixed folders and addresses tests can move.
bool isTestBuild();

} // namespace kel::platform
