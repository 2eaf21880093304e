// The settings folder and the per-slot counter files.
#include "StorageTestSupport.h"

#include <parvolo/storage/DataUrl.h>

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

TEST(DataUrlTest, SettingsFolderLiesUnderTheHomeFolder)
{
	TestHome home;
	// The folder is made under the test home. The second call checks that a folder that already
	// exists gives the same path back.
	const QString folder = DataUrl::shared().GetMyDataUrl();
	EXPECT_EQ(folder, home.settings());
	EXPECT_TRUE(QFileInfo(folder).isDir());
	EXPECT_EQ(DataUrl::shared().GetMyDataUrl(), folder) << "an existing folder is no error";
}

TEST(DataUrlTest, CounterFileIsRaisedFromItsText)
{
	struct Case {
		QByteArray before;
		QByteArray after;
	};
	// Expected rule: text that is exactly an optional sign and digits, within 64-bit range, is
	// raised by one and then taken as a C++ remainder by 128. For example, "127" gives 128 % 128 =
	// 0, and "-200" gives -199 % 128 = -71. Any other text, including spaces, a NUL, or a raise
	// that would overflow, gives 0.
	const Case cases[] = {
		{ "0", "1" }, { "126", "127" }, { "127", "0" }, { "99", "100" }, { "+5", "6" }, { "-3", "-2" },
		{ "-128", "-127" }, { "-200", "-71" }, { "", "0" }, { "abc", "0" }, { "5 ", "0" }, { " 5", "0" },
		{ "5\n", "0" }, { "+", "0" }, { "--1", "0" }, { "+-1", "0" }, { "1e3", "0" },
		{ "9223372036854775806", "127" }, { "9223372036854775807", "0" },
		{ "99999999999999999999", "0" }, { "\xff\xfe", "0" }, { QByteArray("1\0", 2), "0" },
	};
	TestHome home;
	// Slot argument 2 writes ZULState3_set, one above the argument; ZULState2_set is checked to
	// stay absent.
	const QString counter = home.file(QStringLiteral("ZULState3_set"));
	// Called first so the settings folder exists before writeFile puts the counter file into it.
	DataUrl::shared().GetMyDataUrl();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.before.toStdString());
		ASSERT_TRUE(writeFile(counter, c.before));
		DataUrl::shared().CountUpSettingState(2);
		EXPECT_EQ(readFile(counter), c.after);
	}
}

TEST(DataUrlTest, MissingCounterFileStartsAtZero)
{
	TestHome home;
	const QString counter = home.file(QStringLiteral("ZULState3_set"));
	// There is no GetMyDataUrl call here, yet the file appears, so the raise sets up the folder
	// itself.
	DataUrl::shared().CountUpSettingState(2);
	EXPECT_EQ(readFile(counter), "0");
	DataUrl::shared().CountUpSettingState(2);
	EXPECT_EQ(readFile(counter), "1");
	EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("ZULState2_set"))));

	// 128 raises go once round.
	for (int i = 0; i < 127; ++i)
		DataUrl::shared().CountUpSettingState(2);
	EXPECT_EQ(readFile(counter), "0");
}

} // namespace
