/*
 * Tests ChildProcess and launchDetached against real programs: exit statuses, arguments passed
 * word for word, a program that cannot start, a wait that times out, reaping of detached children,
 * and ending a child's own process group along with what it started. Several tests poll /proc with
 * a long deadline, since process ends and reaping are not immediate.
 */
#include "kel/platform/ProcessLauncher.h"

#include <kel/testing/ProcessState.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

using namespace kel::platform;
using namespace std::chrono_literals;

TEST(ProcessLauncher, GivesTheExitStatusWithTheExactArguments)
{
	struct Case {
		std::vector<std::string> arguments;
		int status;
	};
	// With -c the first argument after the script becomes $0, so "sh" is $0, "a b" is $1 and the
	// empty string is $2; the script exits 3 only when both arrive unsplit and unchanged. A child
	// ended by a signal reports 128 plus the signal number, as a shell does.
	const Case cases[] = {
		{ { "-c", "exit 0" }, 0 },
		{ { "-c", "exit 7" }, 7 },
		{ { "-c", "[ \"$1\" = 'a b' ] && [ \"$2\" = '' ] && exit 3; exit 9", "sh", "a b", "" }, 3 },
		{ { "-c", "kill -TERM $$" }, 128 + SIGTERM },
	};
	for (const auto &c : cases) {
		auto child = ChildProcess::launch("/bin/sh", c.arguments);
		ASSERT_TRUE(child);
		EXPECT_EQ(child->waitFor(30s), c.status) << c.arguments[1];
	}
}

TEST(ProcessLauncher, MissingProgramAndTimeOut)
{
	// A program that cannot be run gives no child at all.
	EXPECT_FALSE(ChildProcess::launch("/nonexistent/program", {}));

	auto child = ChildProcess::launch("/bin/sleep", { "5" });
	ASSERT_TRUE(child);
	// An expired wait gives no status and leaves the child in place, so it can still be killed and
	// waited for.
	EXPECT_FALSE(child->waitFor(50ms));
	child->signal(SIGKILL);
	EXPECT_EQ(child->waitFor(30s), 128 + SIGKILL);
}

namespace {

// Children of this process still known to the kernel, zombies included.
int childrenLeft()
{
	int count = 0;
	// Entries that are not processes have no stat file, so getline fails and they are skipped.
	for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
		std::ifstream stat(entry.path() / "stat");
		std::string line;
		if (!std::getline(stat, line))
			continue;
		// The fields after the name: state, then the parent's pid.
		auto close = line.rfind(')');
		if (close == std::string::npos)
			continue;
		std::istringstream rest(line.substr(close + 2));
		char state = 0;
		pid_t parent = 0;
		rest >> state >> parent;
		if (parent == ::getpid())
			++count;
	}
	return count;
}

} // namespace

TEST(ProcessLauncher, DetachedChildrenAreReaped)
{
	for (int i = 0; i < 5; ++i)
		ASSERT_TRUE(launchDetached("/bin/true", {}));

	const auto deadline = std::chrono::steady_clock::now() + 30s;
	// Reaping need not happen at once, so the count is polled until it reaches zero or the
	// deadline passes.
	while (childrenLeft() > 0 && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(10ms);
	EXPECT_EQ(childrenLeft(), 0);
}

// A child that leads its own group is ended together with whatever it
// started, whether they heed SIGTERM or not.
TEST(ProcessLauncher, EndingAGroupEndsWhatTheChildStarted)
{
	const char *root = std::getenv("KEL_TEST_TMP_ROOT");
	const std::filesystem::path pidFile = std::filesystem::path(root ? root : "/tmp") / "grandchild.pid";
	// Each script starts a sleep in the background, writes its pid to the file given as $0, then
	// waits; the second also ignores SIGTERM itself.
	const struct {
		const char *name;
		const char *script;
	} cases[] = {
		{ "heeds SIGTERM", "sleep 60 & echo $! > \"$0\"; wait" },
		{ "ignores SIGTERM", "trap '' TERM; sleep 60 & echo $! > \"$0\"; wait" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		std::filesystem::remove(pidFile);
		auto child = ChildProcess::launch("/bin/sh", { "-c", c.script, pidFile.string() },
						  ChildProcess::Group::Own);
		ASSERT_TRUE(child);
		EXPECT_EQ(::getpgid(child->pid()), child->pid());

		pid_t grandchild = 0;
		const auto deadline = std::chrono::steady_clock::now() + 30s;
		// The file is absent or empty until the script writes it, which leaves grandchild at 0 and
		// keeps the loop going.
		while (grandchild == 0 && std::chrono::steady_clock::now() < deadline) {
			std::ifstream(pidFile) >> grandchild;
			std::this_thread::sleep_for(5ms);
		}
		ASSERT_GT(grandchild, 0);
		ASSERT_TRUE(kel::testing::processRunning(grandchild));

		const pid_t leader = child->pid();
		// The leader must be gone once endGroup returns; the grandchild is only polled, as its end
		// may come a little later.
		child->endGroup(200ms);
		EXPECT_FALSE(kel::testing::processRunning(leader));
		const auto settled = std::chrono::steady_clock::now() + 30s;
		while (kel::testing::processRunning(grandchild) && std::chrono::steady_clock::now() < settled)
			std::this_thread::sleep_for(5ms);
		EXPECT_FALSE(kel::testing::processRunning(grandchild)) << "what the child started outlived it";
		// A grandchild that survived is killed here so that it does not outlive the test.
		if (kel::testing::processRunning(grandchild))
			::kill(grandchild, SIGKILL);
	}
}
