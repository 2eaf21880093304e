/*
 * Tests openOwnedFile, readOwnedFile and markerLogLevel against a file of the test's own and
 * against things planted at a fixed name. Each test works in a fresh owned-file folder under
 * KEL_TEST_TMP_ROOT or /tmp, which is removed before and after. The loops rebuild the folder
 * between plants because a plant can leave both a target file and a node at the planted name.
 * refusedPlants holds four plants, shared by the open tests and the marker tests.
 */
#include "kel/platform/LogMarker.h"
#include "kel/platform/OwnedFile.h"

#include <kel/testing/PlantedFifo.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kel::platform;

namespace {

// Something another local user may have planted at a fixed name.
struct Plant {
	const char *name;
	std::function<void(const fs::path &at, const fs::path &folder)> make;
};

void writeText(const fs::path &path, const std::string &text)
{
	std::ofstream(path) << text;
}

class OwnedFileTest : public testing::Test
{
protected:
	void SetUp() override
	{
		const char *root = std::getenv("KEL_TEST_TMP_ROOT");
		folder_ = fs::path(root && *root ? root : "/tmp") / "owned-file";
		fs::remove_all(folder_);
		fs::create_directories(folder_);
	}
	void TearDown() override { fs::remove_all(folder_); }

	fs::path folder_;
};

const std::vector<Plant> &refusedPlants()
{
	// A symbolic link meets O_NOFOLLOW, a hard link breaks the one-link rule, a folder is not a
	// regular file, and a FIFO without a writer would otherwise block the open.
	static const std::vector<Plant> plants = {
		{ "symbolic link to a file of ours",
		  [](const fs::path &at, const fs::path &folder) {
			  writeText(folder / "target", "4\n");
			  fs::create_symlink(folder / "target", at);
		  } },
		{ "hard link to a file of ours",
		  [](const fs::path &at, const fs::path &folder) {
			  writeText(folder / "target", "4\n");
			  fs::create_hard_link(folder / "target", at);
		  } },
		{ "folder",
		  [](const fs::path &at, const fs::path &) { fs::create_directory(at); } },
		{ "FIFO without a writer",
		  [](const fs::path &at, const fs::path &) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); } },
	};
	return plants;
}

} // namespace

TEST_F(OwnedFileTest, OpensOnlyRegularFilesOfOursWithOneLink)
{
	const fs::path ours = folder_ / "ours";
	writeText(ours, "3\n");
	EXPECT_EQ(readOwnedFile(ours, 100), "3\n");
	// A limit of 1 keeps only "3" and drops the newline.
	EXPECT_EQ(readOwnedFile(ours, 1), "3") << "the limit holds";

	const fs::path created = folder_ / "created";
	const int fd = openOwnedFile(created, O_WRONLY | O_CREAT | O_APPEND, 0600);
	ASSERT_GE(fd, 0) << "a missing file is created";
	EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "the descriptor blocks again";
	EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
	::close(fd);

	for (const Plant &plant : refusedPlants()) {
		SCOPED_TRACE(plant.name);
		const fs::path at = folder_ / "planted";
		plant.make(at, folder_);
		// O_CREAT does not replace what is planted, so each plant must still be refused.
		EXPECT_EQ(openOwnedFile(at, O_WRONLY | O_CREAT | O_APPEND), -1);
		EXPECT_EQ(readOwnedFile(at, 100), std::nullopt);
		fs::remove_all(folder_);
		fs::create_directories(folder_);
	}
}

TEST_F(OwnedFileTest, RefusesAFileOfAnotherUser)
{
	const fs::path theirs = folder_ / "theirs";
	writeText(theirs, "4\n");
	// Giving the file to geteuid() + 1 makes its owner differ from the effective user. Because
	// lstat still finds the file, the marker level below is 2 rather than nothing.
	if (::chown(theirs.c_str(), ::geteuid() + 1, ::getegid()) != 0)
		GTEST_SKIP() << "only a privileged test can give a file away";
	EXPECT_EQ(openOwnedFile(theirs, O_WRONLY | O_APPEND), -1);
	EXPECT_EQ(markerLogLevel(theirs), 2u);
}

TEST_F(OwnedFileTest, MarkerLevel)
{
	const fs::path marker = folder_ / "Ferrowisp.fw";
	EXPECT_EQ(markerLogLevel(marker), std::nullopt) << "no marker, no log";

	const struct {
		const char *content;
		uint32_t level;
	} cases[] = {
		{ "3", 3 }, { " 4\n", 4 }, { "1abc", 1 }, { "", 0 }, { "abc", 0 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.content);
		writeText(marker, c.content);
		EXPECT_EQ(markerLogLevel(marker), c.level);
	}
	fs::remove(marker);

	// Whatever cannot be opened as our own file counts as unreadable: level 2.
	for (const Plant &plant : refusedPlants()) {
		SCOPED_TRACE(plant.name);
		plant.make(marker, folder_);
		EXPECT_EQ(markerLogLevel(marker), 2u);
		fs::remove_all(folder_);
		fs::create_directories(folder_);
	}
}

TEST_F(OwnedFileTest, AFifoMarkerWithAWriterIsNotRead)
{
	const fs::path marker = folder_ / "Ferrowisp.fw";
	// The FIFO is refused after it is opened, so even with a writer ready to supply "5\n" the
	// level is 2.
	const auto fifo = kel::testing::PlantedFifo::withWriter(marker, "5\n");
	ASSERT_TRUE(fifo.ready());
	EXPECT_EQ(markerLogLevel(marker), 2u) << "the number in the FIFO must not be taken";
}
