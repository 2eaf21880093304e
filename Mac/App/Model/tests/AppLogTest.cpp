/*
 * Tests the log writers: the quoted single-line form, the standard-output copy of every wrapper,
 * and which levels reach the event log file. StdoutCapture points file descriptor 1 at a temporary
 * file so the printed text can be read back.
 */
#include <parvolo/model/AppLog.h>

#include <tobrix_logger/TobrixLogger.h>

#include <gtest/gtest.h>

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Sends standard output into a file for the lifetime of the object.
class StdoutCapture
{
public:
	StdoutCapture()
	{
		// Flushing first keeps earlier buffered output out of the capture file.
		std::fflush(stdout);
		char name[] = "/tmp/parvolo-stdout-XXXXXX";
		fd_ = mkstemp(name);
		path_ = name;
		// dup keeps the original descriptor so restore can put it back.
		saved_ = dup(STDOUT_FILENO);
		dup2(fd_, STDOUT_FILENO);
	}
	~StdoutCapture()
	{
		restore();
		close(fd_);
		unlink(path_.c_str());
	}
	std::string text()
	{
		// Restoring flushes stdio, so every captured line is in the file before it is read.
		restore();
		QFile file(QString::fromStdString(path_));
		file.open(QIODevice::ReadOnly);
		return file.readAll().toStdString();
	}

private:
	void restore()
	{
		// saved_ of -1 makes a second restore, from the destructor after text(), do nothing.
		if (saved_ < 0)
			return;
		std::fflush(stdout);
		dup2(saved_, STDOUT_FILENO);
		close(saved_);
		saved_ = -1;
	}

	int fd_ = -1;
	int saved_ = -1;
	std::string path_;
};

} // namespace

TEST(AppLog, QuotedFormTakesOneLine)
{
	const std::pair<QString, QString> cases[] = {
		{"plain", "\"plain\""},
		{"say \"hi\"", "\"say \\\"hi\\\"\""},
		{"back\\slash", "\"back\\\\slash\""},
		{"two\nlines\r\n", "\"two\\nlines\\r\\n\""},
		{"tab\there", "\"tab\\there\""},
		{QString("bell") + QChar(7), "\"bell\\u{7}\""},
		{QString::fromUtf8("×é日本"), QString::fromUtf8("\"×é日本\"")},
		{"", "\"\""},
	};
	for (const auto &[text, quoted] : cases)
		EXPECT_EQ(QuotedLogText(text), quoted) << text.toStdString();
}

TEST(AppLog, EveryWrapperPrintsItsQuotedText)
{
	StdoutCapture capture;
	LogTrace("trace \"q\"");
	LogDebug("debug\nnext");
	LogInfo("info");
	LogDanger("danger");
	EXPECT_EQ(capture.text(), "\"trace \\\"q\\\"\"\n\"debug\\nnext\"\n\"info\"\n\"danger\"\n");
}

TEST(AppLog, EventLogGetsInfoAndDangerAtLevelTwo)
{
	const char *root = std::getenv("KEL_TEST_TMP_ROOT");
	// The process id keeps concurrent runs apart; the folder is removed at the end.
	std::string folder = std::string(root ? root : "/tmp/") + "applog-" + std::to_string(getpid());
	const std::string path = folder + "/sub/KELApp.log";
	// Level 2 lets Info and Danger into the file while Trace and Debug still reach standard
	// output.
	ASSERT_EQ(TobrixLogger_Init(2, path.c_str()), 0);

	{
		StdoutCapture capture;
		LogTrace("not in file");
		LogDebug("not in file either");
		LogInfo("say \"x\"\nsecond");
		LogDanger("danger", "CgiClientHelper", 152, "RTSPTest(_:)");
		EXPECT_EQ(capture.text(), "\"not in file\"\n\"not in file either\"\n"
					  "\"say \\\"x\\\"\\nsecond\"\n\"danger\"\n");
	}
	// Initialized again without a path before the file is read back.
	TobrixLogger_Init(2, nullptr);

	QFile file(QString::fromStdString(path));
	ASSERT_TRUE(file.open(QIODevice::ReadOnly));
	const QString text = QString::fromUtf8(file.readAll());
	EXPECT_FALSE(text.contains("not in file"));
	// The text is written unchanged; the source position is the call site.
	EXPECT_TRUE(text.startsWith("[Info]\t[")) << text.toStdString();
	EXPECT_TRUE(text.contains("[file:" __FILE__ "]\t[func:")) << text.toStdString();
	EXPECT_TRUE(text.contains("\tsay \"x\"\nsecond\n"));
	EXPECT_TRUE(text.contains("[Danger]\t["));
	EXPECT_TRUE(text.contains("]\t[line:152]\t[file:CgiClientHelper]\t[func:RTSPTest(_:)]\tdanger\n"))
		<< text.toStdString();
	std::system(("rm -rf '" + folder + "'").c_str());
}
