#include "kel/platform/LogMarker.h"

#include "kel/platform/OwnedFile.h"

#include <sstream>
#include <sys/stat.h>

namespace kel::platform {

namespace {

constexpr uint32_t kUnreadableLevel = 2;
// Far more than any number; a larger file is read only this far.
constexpr size_t kMarkerReadLimit = 4096;

} // namespace

std::optional<uint32_t> markerLogLevel(const std::string &path)
{
	struct stat status;
	if (::lstat(path.c_str(), &status) != 0)
		return std::nullopt;

	const auto content = readOwnedFile(path, kMarkerReadLimit);
	if (!content)
		return kUnreadableLevel;
	std::istringstream text(*content);
	long level = 0;
	if (!(text >> level))
		return 0;
	return uint32_t(level);
}

} // namespace kel::platform
