#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <system_error>

namespace kel::testing {

// Whether a thread of this process is blocked in one of the given system
// calls (SYS_... numbers): /proc shows the call each waiting thread is in.
// For a test that must act only once another thread has begun to wait.
inline bool aThreadWaitsIn(std::initializer_list<long> calls)
{
	std::error_code error;
	for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error)) {
		std::ifstream file(task.path() / "syscall");
		long number = -1;
		if (!(file >> number))
			continue; // running
		for (long call : calls)
			if (number == call)
				return true;
	}
	return false;
}

} // namespace kel::testing
