/*
 * Resolves the platform's fixed folders from build-time constants and forces a trailing slash.
 * Test builds can move these folders through environment variables. Every override goes through
 * testOverride, so outside KEL_TEST_BUILD the constants always apply. The home folder comes from
 * the password database entry for the real user id.
 */
#include "kel/platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace kel::platform {

namespace {

std::string withSlash(std::string path)
{
	if (path.empty() || path.back() != '/')
		path.push_back('/');
	return path;
}

} // namespace

std::optional<std::string> testOverride([[maybe_unused]] const char *variable)
{
#ifdef KEL_TEST_BUILD
	const char *value = std::getenv(variable);
	if (value && *value)
		return std::string(value);
#endif
	return std::nullopt;
}

bool isTestBuild()
{
#ifdef KEL_TEST_BUILD
	return true;
#else
	return false;
#endif
}

std::string tempRoot()
{
	if (auto root = testOverride("KEL_TEST_TMP_ROOT")) {
		std::error_code ec;
		// A missing override folder is created; a failure is ignored, leaving later opens to fail.
		std::filesystem::create_directories(*root, ec);
		return withSlash(*root);
	}
	return withSlash(KEL_TEMP_ROOT);
}

std::string tempPath(std::string_view name)
{
	return tempRoot() + std::string(name);
}

std::string webcamFolder()
{
	if (auto folder = testOverride("KEL_TEST_WEBCAM_DIR"))
		return withSlash(*folder);
	return withSlash(KEL_WEBCAM_DIR);
}

std::string userHomeFolder()
{
	if (auto home = testOverride("KEL_TEST_HOME"))
		return *home;

	long size = sysconf(_SC_GETPW_R_SIZE_MAX);
	// sysconf gives -1 when there is no fixed limit; 16384 bytes is used then.
	std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
	passwd entry{};
	passwd *result = nullptr;
	if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
		return result->pw_dir;
	// An empty string means no database entry or no home folder in it.
	return {};
}

} // namespace kel::platform
