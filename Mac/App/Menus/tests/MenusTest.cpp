// The menu commands against a real document, its camera file and counter
// files in a temporary home folder, and the real keyring of the session.
#include "parvolo/menus/AboutViewController.h"
#include "parvolo/menus/MenuItem.h"

#include <SettingsCipher/SettingsCipher.h>
#include <parvolo/desktop/Alert.h>
#include <parvolo/desktop/UrlOpener.h>
#include <parvolo/storage/DataUrl.h>
#include <parvolo/storage/Document.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

struct FakeMainView : MenuMainView {
	QWidget *window = nullptr;
	bool mayClose = true;
	int cleared = 0;
	int asked = 0;

	void ClearForm() override { ++cleared; }
	QWidget *viewWindow() const override { return window; }
	bool windowShouldClose(QWidget *) override
	{
		++asked;
		return mayClose;
	}
};

QByteArray readAll(const QString &path)
{
	QFile file(path);
	return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the bytes still decipher, that is, whether their key is there.
bool decipherable(const QByteArray &enciphered)
{
	size_t length = 0;
	const auto *in = reinterpret_cast<const uint8_t *>(enciphered.constData());
	if (CipherDecrypt(in, size_t(enciphered.size()), nullptr, &length) != CIPHER_SUCCESS)
		return false;
	QByteArray plain(qsizetype(length), '\0');
	return CipherDecrypt(in, size_t(enciphered.size()), reinterpret_cast<uint8_t *>(plain.data()),
			     &length) == CIPHER_SUCCESS;
}

// The home folder the test program was given; it must never be the real
// one, whose settings folder the tests would change.
std::string testHome()
{
	const char *given = std::getenv("KEL_TEST_HOME");
	const QString home = given && *given ? QString::fromLocal8Bit(given)
					     : QDir::tempPath() + QStringLiteral("/parvolo-menus-home");
	QDir().mkpath(home);
	setenv("KEL_TEST_HOME", home.toLocal8Bit().constData(), 1);
	return home.toStdString();
}

class Menus : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(home.isValid());
		setenv("KEL_TEST_HOME", home.path().toLocal8Bit().constData(), 1);
		// Made after the home folder is set: it takes its file path now.
		document = std::make_unique<Document>();
		parvolo::desktop::setAlertHandler([this](const parvolo::desktop::AlertRequest &r) {
			alerts.append(r);
			return answer;
		});
		parvolo::desktop::setUrlHandler([this](const QUrl &url) { urls.append(url); });
	}

	void TearDown() override
	{
		document.reset();
		parvolo::desktop::setAlertHandler({});
		parvolo::desktop::setUrlHandler({});
		// Back to the folder every test of this program shares.
		setenv("KEL_TEST_HOME", sharedHome.c_str(), 1);
	}

	MenuContext context()
	{
		return { [this] { return document.get(); }, [this] { return &main; },
			 [this] { ++terminated; } };
	}

	QString folder() const { return DataUrl::shared().GetMyDataUrl(); }
	QString counter(int slot) const
	{
		return QString::fromUtf8(readAll(folder() + QStringLiteral("/ZULState%1_set").arg(slot)));
	}

	const std::string sharedHome = testHome();
	QTemporaryDir home { QString::fromStdString(sharedHome) + "/menus-XXXXXX" };
	std::unique_ptr<Document> document;
	FakeMainView main;
	QList<parvolo::desktop::AlertRequest> alerts;
	QList<QUrl> urls;
	bool answer = true;
	int terminated = 0;
};

} // namespace

TEST_F(Menus, DeleteAllSettingsAsksThenRemovesFileKeyAndSlots)
{
	document->makeWindowControllers(nullptr);
	auto camera = Document::DefaultSlot(2);
	camera->setIPAddress(QStringLiteral("192.168.0.10"));
	camera->setUser(QStringLiteral("admin"));
	document->saveData(1, *camera);
	document->Data_1().at(1)->setIPAddress(camera->IPAddress());
	const QString file = *document->mydatapath();
	ASSERT_TRUE(file.startsWith(home.path()));
	const QByteArray stored = readAll(file);
	ASSERT_FALSE(stored.isEmpty());
	ASSERT_TRUE(decipherable(stored));
	const QString before = counter(2);

	MenuItem menus(context());

	// Cancel: nothing changes.
	answer = false;
	menus.clickDeleteAllSettings();
	ASSERT_EQ(alerts.size(), 1);
	EXPECT_EQ(alerts[0].message, "Do you want to delete all the settings?");
	EXPECT_EQ(alerts[0].style, parvolo::desktop::AlertStyleWarning);
	EXPECT_EQ(alerts[0].buttons, parvolo::desktop::AlertButtons::OkCancel);
	EXPECT_TRUE(QFile::exists(file));
	EXPECT_TRUE(decipherable(stored));
	EXPECT_EQ(main.cleared, 0);
	EXPECT_EQ(counter(2), before);
	EXPECT_EQ(document->Data_1().at(1)->IPAddress(), "192.168.0.10");

	// OK: file, key and slots are gone, every counter went up by one.
	QStringList counters;
	for (int slot = 1; slot <= 5; ++slot)
		counters.append(counter(slot));
	answer = true;
	menus.clickDeleteAllSettings();
	EXPECT_EQ(alerts.size(), 2);
	EXPECT_FALSE(QFile::exists(file));
	EXPECT_FALSE(decipherable(stored));
	EXPECT_EQ(main.cleared, 1);
	for (int slot = 1; slot <= 5; ++slot) {
		const int was = counters[slot - 1].isEmpty() ? -1 : counters[slot - 1].toInt();
		EXPECT_EQ(counter(slot), QString::number(was + 1)) << slot;
		EXPECT_EQ(document->Data_1().at(slot - 1)->IPAddress(), "Unregistered") << slot;
	}

	// Storing again makes a new key and a new file.
	document->saveData(0, *camera);
	const QByteArray renewed = readAll(file);
	EXPECT_FALSE(renewed.isEmpty());
	EXPECT_TRUE(decipherable(renewed));
}

TEST_F(Menus, DeleteAllSettingsWithoutDocumentOrWindowStillDeletesTheKey)
{
	// A key and some data under it.
	const QByteArray plain("some settings");
	size_t length = 0;
	const auto *in = reinterpret_cast<const uint8_t *>(plain.constData());
	ASSERT_EQ(CipherEncrypt(in, size_t(plain.size()), nullptr, &length), CIPHER_SUCCESS);
	QByteArray enciphered(qsizetype(length), '\0');
	ASSERT_EQ(CipherEncrypt(in, size_t(plain.size()),
				reinterpret_cast<uint8_t *>(enciphered.data()), &length),
		  CIPHER_SUCCESS);
	ASSERT_TRUE(decipherable(enciphered));

	MenuItem menus(MenuContext{});
	menus.clickDeleteAllSettings();
	EXPECT_EQ(alerts.size(), 1);
	EXPECT_FALSE(decipherable(enciphered));
}

TEST_F(Menus, ExitAsksTheMainWindowOrEndsTheApplication)
{
	QWidget window;
	window.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
	main.window = &window;
	MenuItem menus(context());

	// Unsaved edits kept: the window stays, the application runs on.
	main.mayClose = false;
	menus.clickExit();
	EXPECT_EQ(main.asked, 1);
	EXPECT_TRUE(window.isVisible());
	EXPECT_EQ(terminated, 0);

	main.mayClose = true;
	menus.clickExit();
	EXPECT_EQ(main.asked, 2);
	EXPECT_FALSE(window.isVisible());
	EXPECT_EQ(terminated, 0);

	// No main window yet: the application ends at once.
	main.window = nullptr;
	menus.clickExit();
	EXPECT_EQ(main.asked, 2);
	EXPECT_EQ(terminated, 1);
}

TEST_F(Menus, MenuBarOpensHelpAndTheAboutBox)
{
	QMainWindow window;
	auto *menus = new MenuItem(context(), &window);
	menus->populate(window.menuBar());
	window.resize(400, 200);
	window.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

	QStringList titles;
	QList<QAction *> items;
	for (QAction *menu : window.menuBar()->actions())
		for (QAction *item : menu->menu()->actions())
			if (!item->isSeparator()) {
				titles.append(menu->text() + "/" + item->text());
				items.append(item);
			}
	EXPECT_EQ(titles, (QStringList{ "&Parvolo/&About Parvolo", "&Parvolo/&Delete All Settings...",
					"&Parvolo/E&xit", "&Help/Parvolo &Help" }));

	items[3]->trigger();
	ASSERT_EQ(urls.size(), 1);
	EXPECT_EQ(urls[0], OnlineHelpAddress());
	EXPECT_EQ(urls[0].scheme(), "https");

	// The about box is modal; it is looked at, photographed and closed
	// with its OK button from inside its own event loop.
	bool seen = false;
	QTimer::singleShot(0, [&] {
		auto *about = qobject_cast<AboutViewController *>(QApplication::activeModalWidget());
		if (!about)
			return;
		seen = QTest::qWaitForWindowExposed(about);
		if (const char *dir = std::getenv("KEL_SHOT_DIR")) {
			QDir().mkpath(QString::fromLocal8Bit(dir));
			about->grab().save(QString::fromLocal8Bit(dir) + "/about-box.png");
		}
		QTest::mouseClick(about->okButton(), Qt::LeftButton);
	});
	QTimer watchdog;
	watchdog.setSingleShot(true);
	QObject::connect(&watchdog, &QTimer::timeout, [] {
		if (QWidget *modal = QApplication::activeModalWidget())
			modal->close();
	});
	watchdog.start(30000);
	items[0]->trigger();
	EXPECT_TRUE(seen);
	EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
