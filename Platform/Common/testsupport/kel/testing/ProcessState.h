#pragma once

#include <fstream>
#include <string>
#include <sys/types.h>

namespace kel::testing {

// Whether a process still runs; a zombie has ended.
inline bool processRunning(pid_t pid)
{
	std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
	std::string line;
	if (!std::getline(stat, line))
		return false;
	// The state follows the parenthesised name.
	const auto close = line.rfind(')');
	return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

} // namespace kel::testing
