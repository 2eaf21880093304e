// Every stream start makes a folder with a local socket for the streaming
// program in the temporary folder; the stream's stop takes away what that
// start made, and nothing else, in every slot build.

#include "VideoTestSupport.h"

#include <fmt/format.h>
#include <set>

using namespace videotest;

namespace {

// The five slot builds, loaded once; the service lets them go at the end.
class SocketFolders : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		WebcamSetup setup("load");
		for (int slot = 1; slot <= 5; ++slot)
			hosts.push_back(loadSlot(slot));
	}
	static void TearDownTestSuite()
	{
		hosts.clear();
		expectNoHostFaults();
	}
	void TearDown() override
	{
		for (auto &host : hosts)
			if (host)
				host->stopStream();
		unsetenv("KEL_TEST_NO_UNIQUE_SOCKET_FOLDER");
		expectNoHostFaults();
	}

	// A case's own temporary folder, which holds only what the plug-in
	// makes and a look-alike folder of another program.
	static std::filesystem::path privateTempRoot(const WebcamSetup &setup)
	{
		const auto root = setup.folder / "tmp";
		std::filesystem::create_directories(root / "KEL_others");
		std::ofstream(root / "KEL_others" / "KELsocket.sock") << "not ours\n";
		setenv("KEL_TEST_TMP_ROOT", root.c_str(), 1);
		return root;
	}

	// Starts slot's stream and waits until the streaming program's pictures
	// reach the consumer over the socket; gives the socket's path.
	static std::string streamUntilPictures(int slot, const WebcamSetup &setup,
					       const kel::camera::StreamConsumer &consumer)
	{
		EXPECT_EQ(hosts.at(slot - 1)->startStream(), kCMIOHardwareNoError);
		EXPECT_TRUE(eventually([&] {
			for (const auto &frame : consumer.frames())
				if (frame.tag >= 0)
					return true;
			return false;
		}, 30s));
		const auto launches = setup.launches();
		return launches.empty() ? std::string() : launches.back().at(1);
	}

	static inline std::vector<std::unique_ptr<kel::camera::PlugInHost>> hosts;
};

std::set<std::string> entriesOf(const std::filesystem::path &folder)
{
	std::set<std::string> names;
	for (const auto &entry : std::filesystem::directory_iterator(folder))
		names.insert(entry.path().filename().string());
	return names;
}

TEST_F(SocketFolders, AStopLeavesTheTemporaryFolderAsItsStartFoundIt)
{
	for (int slot = 1; slot <= 5; ++slot) {
		for (const bool fallback : { false, true }) {
			SCOPED_TRACE(fmt::format("slot {}{}", slot, fallback ? ", fallback folder" : ""));
			WebcamSetup setup(fmt::format("folders{}{}", slot, fallback ? "-fallback" : ""),
					  { { "KEL_WEBCAM_FPS", "10" } });
			const auto root = privateTempRoot(setup);
			if (fallback)
				setenv("KEL_TEST_NO_UNIQUE_SOCKET_FOLDER", "1", 1);
			const auto before = entriesOf(root);

			kel::camera::StreamConsumer consumer(*hosts.at(slot - 1), inspectPixels);
			const std::filesystem::path socket = streamUntilPictures(slot, setup, consumer);
			const auto folder = socket.parent_path();
			EXPECT_EQ(folder.parent_path(), root);
			EXPECT_EQ(folder.filename().string().rfind("KEL_", 0), 0u) << folder;
			EXPECT_TRUE(std::filesystem::is_socket(socket)) << socket;
			ASSERT_EQ(hosts.at(slot - 1)->stopStream(), kCMIOHardwareNoError);

			// The fixed fallback folder stays, without its socket; a unique
			// folder goes.
			auto expected = before;
			if (fallback) {
				EXPECT_EQ(folder.filename(), fmt::format("KEL_00000{}", slot - 1));
				expected.insert(folder.filename().string());
				ASSERT_TRUE(std::filesystem::is_directory(folder));
				EXPECT_EQ(entriesOf(folder), std::set<std::string>{});
			}
			EXPECT_EQ(entriesOf(root), expected);
			EXPECT_EQ(readFile(root / "KEL_others" / "KELsocket.sock"), "not ours\n");
			unsetenv("KEL_TEST_NO_UNIQUE_SOCKET_FOLDER");
		}
	}
}

TEST_F(SocketFolders, AStopRemovesOnlyTheSocketItBoundAndOnlyAnEmptyFolder)
{
	struct Case {
		const char *name;
		// Done to the socket folder while the stream runs; gives the
		// names that must stay in it.
		std::function<std::set<std::string>(const std::filesystem::path &folder)> meddle;
	};
	const std::filesystem::path victim = WebcamSetup::tempRootBase() / "meddle-victim";
	const Case cases[] = {
		{ "another file in the folder",
		  [](const std::filesystem::path &folder) {
			  std::ofstream(folder / "theirs.txt") << "theirs\n";
			  return std::set<std::string>{ "theirs.txt" };
		  } },
		{ "the socket replaced by a link",
		  [&](const std::filesystem::path &folder) {
			  std::ofstream(victim) << "victim\n";
			  std::filesystem::remove(folder / "KELsocket.sock");
			  std::filesystem::create_symlink(victim, folder / "KELsocket.sock");
			  return std::set<std::string>{ "KELsocket.sock" };
		  } },
	};
	int number = 0;
	for (const auto &row : cases) {
		SCOPED_TRACE(row.name);
		// A folder of its own: the last case's program may still write its
		// report into its folder.
		WebcamSetup setup("meddle" + std::to_string(number++), { { "KEL_WEBCAM_FPS", "10" } });
		const auto root = privateTempRoot(setup);
		kel::camera::StreamConsumer consumer(*hosts.at(0), inspectPixels);
		const std::filesystem::path folder =
			std::filesystem::path(streamUntilPictures(1, setup, consumer)).parent_path();
		ASSERT_EQ(folder.parent_path(), root);
		const auto staying = row.meddle(folder);
		ASSERT_EQ(hosts.at(0)->stopStream(), kCMIOHardwareNoError);

		ASSERT_TRUE(std::filesystem::is_directory(folder));
		EXPECT_EQ(entriesOf(folder), staying);
		EXPECT_EQ(readFile(root / "KEL_others" / "KELsocket.sock"), "not ours\n");
	}
	EXPECT_EQ(readFile(victim), "victim\n");
}

} // namespace
