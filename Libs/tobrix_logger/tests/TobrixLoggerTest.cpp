/*
 * Runs end-to-end tests through the C entry points and the native interface. Each test gets a
 * fresh temporary folder, configures the log, writes, and reads the files back. TearDown switches
 * logging off, so no configuration leaks into the next test. The cases cover the unconfigured
 * state, folder creation on first write, level filtering, switching off, silent failure, names
 * already taken by links or FIFOs, UTF-8 refusal, and whole lines under concurrent writers and
 * configuration changes.
 */
#include <tobrix_logger/TobrixLogger.h>

#include <kel/testing/PlantedFifo.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh folder under the test's temporary root.
fs::path makeTempFolder()
{
	const char *root = std::getenv("KEL_TEST_TMP_ROOT");
	// A non-empty KEL_TEST_TMP_ROOT replaces the system temporary folder. mkdtemp rewrites the X's
	// in place, so pattern must be a writable string.
	fs::path base = root && *root ? fs::path(root) : fs::temp_directory_path();
	fs::create_directories(base);
	std::string pattern = (base / "log-XXXXXX").string();
	if (!::mkdtemp(pattern.data()))
		throw std::runtime_error("mkdtemp failed");
	return pattern;
}

std::string readFile(const fs::path &path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream content;
	content << in.rdbuf();
	return content.str();
}

std::vector<std::string> readLines(const fs::path &path)
{
	std::vector<std::string> lines;
	std::ifstream in(path);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

int32_t logAt(uint32_t level, const char *text)
{
	return TobrixLogger_Write(level, text, "tests/TobrixLoggerTest.cpp", 7, "logAt");
}

class TobrixLoggerTest : public testing::Test
{
protected:
	void SetUp() override { folder_ = makeTempFolder(); }
	// With a null path the configuration is reset to absent, and the level passed alongside it is
	// ignored.
	void TearDown() override { TobrixLogger_Init(2, nullptr); }

	fs::path folder_;
};

} // namespace

// Runs first in this binary: the log has never been configured.
TEST_F(TobrixLoggerTest, OffBeforeAnyInit)
{
	EXPECT_EQ(logAt(4, "nobody hears this"), 0);
	EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(TobrixLoggerTest, FirstLineCreatesFoldersAndFile)
{
	const fs::path path = folder_ / "missing" / "deeper" / "app.log";
	ASSERT_EQ(TobrixLogger_Init(2, path.c_str()), 0);
	// Init only stores the configuration. Folders and the file are made by the first write that
	// passes the filter.
	EXPECT_FALSE(fs::exists(path.parent_path())) << "Init must not touch the file system";

	ASSERT_EQ(TobrixLogger_Write(2, "hello\tworld", "src/Main.cpp", 123, "Start"), 0);

	const std::string content = readFile(path);
	const std::regex line(R"(\[Info\]\t\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\])"
			      R"(\t\[line:123\]\t\[file:src/Main.cpp\]\t\[func:Start\]\thello\tworld\n)");
	EXPECT_TRUE(std::regex_match(content, line)) << content;
	// The file is opened with mode 0666, so a missing others-write bit comes from the process's
	// umask.
	EXPECT_EQ((fs::status(path).permissions() & fs::perms::others_write), fs::perms::none)
		<< "created with the process's file-creation mask";
}

TEST_F(TobrixLoggerTest, LevelFiltering)
{
	// A level is written when the minimum is not above it: minimum 3 keeps levels 3 to 5. Minimum
	// 6 is the absent marker, and 7 is present but above every level, so both write nothing.
	const struct {
		uint32_t minimum;
		std::vector<uint32_t> written;
	} cases[] = {
		{ 0, { 0, 1, 2, 3, 4, 5 } },
		{ 3, { 3, 4, 5 } },
		{ 5, { 5 } },
		{ 6, {} },	// the level that means "absent"
		{ 7, {} },
	};
	for (const auto &c : cases) {
		const fs::path path = folder_ / ("min" + std::to_string(c.minimum) + ".log");
		ASSERT_EQ(TobrixLogger_Init(c.minimum, path.c_str()), 0);
		for (uint32_t level = 0; level <= 5; level++)
			EXPECT_EQ(logAt(level, ("level " + std::to_string(level)).c_str()), 0);

		// Each line: the level's name first, the text unchanged last.
		const char *names[] = { "Trace", "Debug", "Info", "Warn", "Danger", "None" };
		std::vector<std::string> expected;
		for (uint32_t level : c.written)
			expected.push_back(std::string("[") + names[level] + "] level " + std::to_string(level));
		std::vector<std::string> got;
		for (const auto &line : readLines(path))
			got.push_back(line.substr(0, line.find('\t')) + " " + line.substr(line.rfind('\t') + 1));
		EXPECT_EQ(got, expected) << "minimum " << c.minimum;
	}
}

TEST_F(TobrixLoggerTest, NullPathSwitchesOff)
{
	const fs::path path = folder_ / "on.log";
	ASSERT_EQ(TobrixLogger_Init(0, path.c_str()), 0);
	logAt(2, "first");
	// The null path empties the configuration, so the second line is dropped by the caller-side
	// filter.
	ASSERT_EQ(TobrixLogger_Init(0, nullptr), 0);
	logAt(2, "second");
	const auto lines = readLines(path);
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_TRUE(lines[0].ends_with("\tfirst"));
}

TEST_F(TobrixLoggerTest, UnwritablePathFailsSilently)
{
	// A regular file sits where a folder is needed, so creating the folders fails and each line is
	// dropped without any output.
	std::ofstream(folder_ / "plain").put('x');
	const fs::path path = folder_ / "plain" / "sub" / "app.log";
	ASSERT_EQ(TobrixLogger_Init(0, path.c_str()), 0);

	testing::internal::CaptureStdout();
	EXPECT_EQ(logAt(4, "lost"), 0);
	EXPECT_EQ(logAt(0, "lost too"), 0);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_FALSE(fs::exists(folder_ / "plain" / "sub"));
}

// Anyone may plant something at a fixed log name in the shared temporary
// folder first. The line is lost rather than written through it, and the
// write never blocks.
TEST_F(TobrixLoggerTest, PlantedFilesAtTheLogPathAreNotWrittenThrough)
{
	const fs::path path = folder_ / "KELApp.log";
	const fs::path target = folder_ / "victim";

	// A FIFO whose reader is already there: opening it for writing would
	// not block, so only the check of what was opened keeps the line out.
	std::optional<kel::testing::PlantedFifo> reader;
	const struct {
		const char *name;
		std::function<void()> plant;
	} cases[] = {
		{ "symbolic link", [&] { fs::create_symlink(target, path); } },
		{ "hard link", [&] { fs::create_hard_link(target, path); } },
		{ "FIFO with a reader", [&] { reader.emplace(kel::testing::PlantedFifo::withReader(path)); } },
		{ "FIFO without a reader", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); } },
	};

	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		std::ofstream(target) << "keep\n";
		c.plant();
		ASSERT_EQ(TobrixLogger_Init(0, path.c_str()), 0);
		EXPECT_EQ(logAt(4, "redirected?"), 0);
		// The target must be unchanged: the line is lost rather than written through the planted
		// name.
		EXPECT_EQ(readFile(target), "keep\n");
		if (reader) {
			ASSERT_TRUE(reader->ready());
			EXPECT_FALSE(reader->receivedAnything()) << "a line went into the FIFO";
			reader.reset();
		}
		// Removing the planted name frees it for the next case and for the final write.
		fs::remove(path);
	}

	// Once the name is free again, the log file is ours and written.
	EXPECT_EQ(logAt(4, "written"), 0);
	EXPECT_TRUE(readFile(path).ends_with("\twritten\n"));
}

TEST_F(TobrixLoggerTest, InvalidUtf8IsRefusedWithOneDescription)
{
	const fs::path path = folder_ / "utf8.log";
	ASSERT_EQ(TobrixLogger_Init(0, path.c_str()), 0);

	testing::internal::CaptureStdout();
	// Returns 1. The text is checked first, so only its error is printed and the file name's error
	// never is.
	EXPECT_EQ(TobrixLogger_Write(2, "bad \xff text", "bad\xc0.cpp", 1, "f"), 1);
	EXPECT_EQ(TobrixLogger_Write(2, "text", "file.cpp", 1, "f\xe2\x82"), 1);
	const std::string printed = testing::internal::GetCapturedStdout();

	// Only the first bad string of each call is described: one line per call.
	EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << printed;
	// The first bad byte follows the four bytes of "bad ", so the description contains 4.
	EXPECT_NE(printed.find("4"), std::string::npos) << "says how many bytes were valid: " << printed;
	EXPECT_FALSE(fs::exists(path));

	// A bad path leaves the configuration as it was.
	testing::internal::CaptureStdout();
	EXPECT_EQ(TobrixLogger_Init(0, "/tmp/\xfe.log"), 1);
	const std::string description = testing::internal::GetCapturedStdout();
	EXPECT_EQ(std::count(description.begin(), description.end(), '\n'), 1) << description;
	EXPECT_EQ(logAt(2, "still here"), 0);
	// The refused Init kept utf8.log configured, and the refused writes added nothing, so this is
	// its only line.
	EXPECT_EQ(readLines(path).size(), 1u);
}

TEST_F(TobrixLoggerTest, NativeInterface)
{
	const fs::path path = folder_ / "native.log";
	// The temporary string outlives the call, which is enough because run waits for the job and
	// setConfig copies the path.
	EXPECT_EQ(tobrix_logger::interface::init(1, path.string()), 0);
	EXPECT_EQ(tobrix_logger::interface::write(0, "dropped", "f", 1, "g"), 0);
	EXPECT_EQ(tobrix_logger::interface::write(1, "kept", "f", 1, "g"), 0);
	EXPECT_EQ(tobrix_logger::interface::init(1, std::nullopt), 0);
	EXPECT_EQ(tobrix_logger::interface::write(4, "off", "f", 1, "g"), 0);
	const auto lines = readLines(path);
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_TRUE(lines[0].starts_with("[Debug]\t"));
	EXPECT_TRUE(lines[0].ends_with("\tkept"));
}

TEST_F(TobrixLoggerTest, ConcurrentWritersGiveWholeLines)
{
	const fs::path first = folder_ / "first.log";
	const fs::path second = folder_ / "second.log";
	ASSERT_EQ(TobrixLogger_Init(0, first.c_str()), 0);

	constexpr int kThreads = 8;
	constexpr int kLines = 40;
	// Long texts, so that a line split into several writes would show.
	auto textOf = [](int thread, int line) {
		return "T" + std::to_string(thread) + "L" + std::to_string(line) + ":" +
		       std::string(3000, char('a' + thread));
	};

	std::atomic<bool> stop = false;
	// Configuration changes while the writers run: every line must still
	// land whole in one of the two files.
	std::thread switcher([&] {
		// Switches files about every 200 microseconds until the writers finish, or at most 1000
		// times.
		for (int i = 0; !stop && i < 1000; i++) {
			TobrixLogger_Init(0, (i % 2 ? first : second).c_str());
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		}
	});
	std::vector<std::thread> writers;
	for (int t = 0; t < kThreads; t++)
		writers.emplace_back([&, t] {
			for (int l = 0; l < kLines; l++)
				logAt(3, textOf(t, l).c_str());
		});
	for (auto &writer : writers)
		writer.join();
	stop = true;
	switcher.join();

	std::multiset<std::string> seen;
	for (const auto &path : { first, second })
		for (const auto &line : readLines(path)) {
			// Every line must begin with the level and timestamp prefix, so a line split or
			// interleaved with another would show here.
			ASSERT_TRUE(line.starts_with("[Warn]\t[")) << line.substr(0, 80);
			seen.insert(line.substr(line.rfind('\t') + 1));
		}
	std::multiset<std::string> expected;
	for (int t = 0; t < kThreads; t++)
		for (int l = 0; l < kLines; l++)
			expected.insert(textOf(t, l));
	// Multisets also compare counts, so a lost or duplicated line fails even when every text
	// appears.
	EXPECT_TRUE(seen == expected) << seen.size() << " lines of " << expected.size();
}
