// The search window against the stand-in discovery responder, a separate
// process answering on loopback.
#include "parvolo/search/CameraPage.h"
#include "parvolo/search/SearchViewController.h"

#include <DiscoveryResponderProcess.h>
#include <PTZEnumrateDevices.h>
#include <parvolo/controls/CustomTableView.h>
#include <parvolo/desktop/Alert.h>
#include <parvolo/desktop/UrlOpener.h>

#include <QAbstractButton>
#include <QDir>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Keeps every camera the window hands over, in order; the tests read its size to tell whether OK,
// a double click or Cancel made a choice.
struct RecordingDelegate : SearchViewDelegate {
	QList<CameraDataPtr> chosen;
	void DidSelectCamera(const CameraDataPtr &camera) override { chosen.append(camera); }
};

// Builds one reply in the form the responder sends; gateway and mask are fixed, and the first test
// checks that they reach the chosen record.
std::string camera(const std::string &name, const std::string &ip, const std::string &mac)
{
	return "camera:MODEL=IPCARD;NAME=" + name + ";MAC=" + mac + ";IPADR=" + ip +
	       ";GATEWAY=192.168.0.1;MASK=255.255.255.0";
}

class SearchWindow : public ::testing::Test {
protected:
	// Both handlers only record, so opening a page or raising an alert stays inside the test; the
	// alert handler answers true every time.
	void SetUp() override
	{
		parvolo::desktop::setUrlHandler([this](const QUrl &url) { urls.append(url); });
		parvolo::desktop::setAlertHandler([this](const parvolo::desktop::AlertRequest &r) {
			alerts.append(r);
			return true;
		});
	}

	// The window goes first, while the recording handlers are still installed; clearing them then
	// leaves no handler pointing at this fixture for later tests.
	void TearDown() override
	{
		window.reset();
		parvolo::desktop::setUrlHandler({});
		parvolo::desktop::setAlertHandler({});
	}

	// Points discovery at a new responder with these replies.
	void answerWith(const std::vector<std::string> &replies)
	{
		// Responders are kept for the whole test, so an earlier process stays alive when a later
		// call points discovery elsewhere.
		responders.push_back(std::make_unique<DiscoveryResponderProcess>(replies));
		// A fatal assertion inside this helper returns only from the helper, so callers go on
		// unless they check the failure themselves.
		ASSERT_TRUE(responders.back()->running());
		// Overwrite is on (last argument 1), so a second call moves discovery to the newest
		// responder; the variable is set before EnumrateDevices_Open is called.
		setenv("KEL_TEST_DISCOVERY_DEST", responders.back()->destination().c_str(), 1);
		EnumrateDevices_Open();
	}

	// Opens the window and waits for the end of its first run.
	void open(int port = 80)
	{
		// Delegate and port are set before show(), because coming on screen starts the run that
		// reads them.
		window = std::make_unique<SearchViewController>();
		window->delegate = &delegate;
		window->Port = port;
		window->show();
		// Coming on screen starts a run at once.
		EXPECT_TRUE(window->isSearching());
		EXPECT_FALSE(window->refreshButton()->isEnabled());
		ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
		// Up to 30 seconds for the first run to end; every check on the list assumes it has ended.
		ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isSearching(); }, 30000));
	}

	QStringList names() const
	{
		QStringList list;
		for (const CameraDataPtr &c : window->cameras())
			list.append(c->CameraName());
		// What the table shows must be the same list in the same order.
		auto *model = window->tableView()->model();
		for (int row = 0; row < model->rowCount(); ++row)
			EXPECT_EQ(model->index(row, 0).data().toString(), list.value(row));
		return list;
	}

	QPoint rowPoint(int row) const
	{
		auto *table = window->tableView();
		// Aims at the middle of column 1, so a row click does not depend on the first column's
		// text.
		return table->visualRect(table->model()->index(row, 1)).center();
	}

	void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
	{
		QTest::mouseClick(window->tableView()->viewport(), Qt::LeftButton, modifiers,
				  rowPoint(row));
	}

	void clickHeader(int column)
	{
		QHeaderView *header = window->tableView()->horizontalHeader();
		// Clicks 30 pixels into the section at half the header's height, inside the section for
		// any usual width.
		QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
				  QPoint(header->sectionViewportPosition(column) + 30,
					 header->height() / 2));
	}

	bool choiceButtonsEnabled() const
	{
		// OK and Control must be enabled together; the helper checks that and reports their shared
		// state.
		EXPECT_EQ(window->okButton()->isEnabled(), window->controlButton()->isEnabled());
		return window->okButton()->isEnabled();
	}

	std::vector<std::unique_ptr<DiscoveryResponderProcess>> responders;
	std::unique_ptr<SearchViewController> window;
	RecordingDelegate delegate;
	QList<QUrl> urls;
	QList<parvolo::desktop::AlertRequest> alerts;
};

} // namespace

TEST_F(SearchWindow, ListsCamerasSortedAndHandsTheChosenOneOver)
{
	answerWith({ camera("dock", "192.168.0.12", "00:00:00:00:00:0B"),
		     camera("car park", "192.168.0.11", "00:00:00:00:00:0A"),
		     camera("Entrance", "192.168.0.13", "00:00:00:00:00:0C"),
		     camera("Lobby", "192.168.0.14", "00:00:00:00:00:0D") });
	open();

	// Capitals sort before lower case here, so "Entrance" and "Lobby" come before "car park".
	EXPECT_EQ(names(), (QStringList{ "Entrance", "Lobby", "car park", "dock" }));
	EXPECT_TRUE(window->refreshButton()->isEnabled());
	EXPECT_FALSE(choiceButtonsEnabled());

	// The first column's header toggles the order; the others only drop
	// the selection.
	clickRow(0);
	EXPECT_TRUE(choiceButtonsEnabled());
	clickHeader(0);
	EXPECT_EQ(names(), (QStringList{ "dock", "car park", "Lobby", "Entrance" }));
	EXPECT_FALSE(window->sortAscending());
	EXPECT_EQ(window->tableView()->selectedRow(), -1);
	EXPECT_FALSE(choiceButtonsEnabled());
	clickRow(2);
	// Selects a row first so the test can show that a click on another header only drops the
	// selection and keeps the order.
	clickHeader(1);
	EXPECT_EQ(names(), (QStringList{ "dock", "car park", "Lobby", "Entrance" }));
	EXPECT_EQ(window->tableView()->selectedRow(), -1);
	EXPECT_FALSE(choiceButtonsEnabled());
	clickHeader(0);
	EXPECT_EQ(names(), (QStringList{ "Entrance", "Lobby", "car park", "dock" }));

	// OK with nothing selected keeps the window open.
	window->okButton()->setEnabled(true);
	window->clickOK();
	EXPECT_TRUE(window->isVisible());
	EXPECT_TRUE(delegate.chosen.isEmpty());

	// A Command-click selects the clicked row alone.
	clickRow(1);
	clickRow(3, Qt::ControlModifier);
	EXPECT_EQ(window->tableView()->selectedRow(), 3);
	// Clicking the same row again with the modifier keeps it selected instead of clearing it.
	clickRow(3, Qt::ControlModifier);
	EXPECT_EQ(window->tableView()->selectedRow(), 3);

	clickRow(1);
	// A screenshot is taken only when KEL_SHOT_DIR is set; mkpath creates the folder if needed.
	if (const char *dir = std::getenv("KEL_SHOT_DIR")) {
		QDir().mkpath(QString::fromLocal8Bit(dir));
		EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(dir) + "/search-window.png"));
	}

	// In ascending order row 1 is "Lobby"; HTTPPort comes from the port given to open(), 80 by
	// default.
	QTest::mouseClick(window->okButton(), Qt::LeftButton);
	ASSERT_EQ(delegate.chosen.size(), 1);
	const CameraData &chosen = *delegate.chosen.first();
	EXPECT_EQ(chosen.CameraName(), "Lobby");
	EXPECT_EQ(chosen.IPAddress(), "192.168.0.14");
	EXPECT_EQ(chosen.MacAddr(), "00:00:00:00:00:0D");
	EXPECT_EQ(chosen.DefaultGW(), "192.168.0.1");
	EXPECT_EQ(chosen.SubnetMask(), "255.255.255.0");
	EXPECT_EQ(chosen.ModelName(), "IPCARD");
	EXPECT_EQ(chosen.HTTPPort(), "80");
	EXPECT_FALSE(window->isVisible());
	EXPECT_EQ(window->result(), QDialog::Accepted);
	// The responder was asked.
	EXPECT_FALSE(responders.back()->requests().empty());
}

TEST_F(SearchWindow, DoubleClickAndKeysChooseRows)
{
	answerWith({ camera("one", "192.168.0.21", "00:00:00:00:01:01"),
		     camera("two", "192.168.0.22", "00:00:00:00:01:02") });
	open();
	ASSERT_EQ(names(), (QStringList{ "one", "two" }));

	// Keys that reach the window select the first row and leave the
	// buttons alone; Return, Tab, Delete and left/right do nothing.
	// They are typed into the table, which passes on what it does not use.
	for (Qt::Key key : { Qt::Key_Return, Qt::Key_Tab, Qt::Key_Backspace, Qt::Key_Left,
			     Qt::Key_Right }) {
		QTest::keyClick(window->tableView(), key);
		EXPECT_EQ(window->tableView()->selectedRow(), -1) << key;
		EXPECT_TRUE(window->isVisible()) << key;
	}
	QTest::keyClick(window->tableView(), Qt::Key_Space);
	EXPECT_EQ(window->tableView()->selectedRow(), 0);
	// Space selects row 0 but leaves OK and Control disabled.
	EXPECT_FALSE(choiceButtonsEnabled());

	// A double click on row 1 chooses "two" without pressing OK and closes the window.
	QTest::mouseDClick(window->tableView()->viewport(), Qt::LeftButton, {}, rowPoint(1));
	ASSERT_EQ(delegate.chosen.size(), 1);
	EXPECT_EQ(delegate.chosen.first()->CameraName(), "two");
	EXPECT_FALSE(window->isVisible());
}

TEST_F(SearchWindow, ControlOpensOnlyPlainAddressesWithAPortInRange)
{
	answerWith({ camera("a-cam", "192.168.0.10", "00:00:00:00:02:01"),
		     camera("b-evil", "attacker.example", "00:00:00:00:02:02"),
		     camera("c-evil", "192.168.0.10@attacker.example", "00:00:00:00:02:03") });
	// 70000 is above 65535; the first Control click must open port 80 and write 80 back into Port.
	open(70000);
	ASSERT_EQ(names(), (QStringList{ "a-cam", "b-evil", "c-evil" }));

	clickRow(0);
	QTest::mouseClick(window->controlButton(), Qt::LeftButton);
	ASSERT_EQ(urls.size(), 1);
	EXPECT_EQ(urls.takeFirst().toString(), "http://192.168.0.10:80");
	EXPECT_EQ(window->Port, 80);

	window->Port = 8080;
	QTest::mouseClick(window->controlButton(), Qt::LeftButton);
	ASSERT_EQ(urls.size(), 1);
	EXPECT_EQ(urls.takeFirst().toString(), "http://192.168.0.10:8080");

	window->Port = -1;
	QTest::mouseClick(window->controlButton(), Qt::LeftButton);
	ASSERT_EQ(urls.size(), 1);
	// -1 is also out of range and gives port 80 again.
	EXPECT_EQ(urls.takeFirst().toString(), "http://192.168.0.10:80");

	// Rows 1 and 2 hold a host name and an address with user info, neither a dotted IPv4 address;
	// Control stays enabled there but opens nothing.
	for (int row : { 1, 2 }) {
		clickRow(row);
		EXPECT_TRUE(window->controlButton()->isEnabled());
		QTest::mouseClick(window->controlButton(), Qt::LeftButton);
		EXPECT_TRUE(urls.isEmpty()) << row;
	}
}

TEST(CameraPage, OnlyDottedIPv4AddressesMakeAPage)
{
	struct Case {
		const char *address;
		bool valid;
	};
	// IsDottedIPv4 and CameraPageUrl must agree on every case; leading zeros, short forms, ports,
	// spaces, paths, hex and empty parts are all refused.
	const Case cases[] = {
		{ "192.168.0.10", true }, { "0.0.0.0", true }, { "255.255.255.255", true },
		{ "256.1.1.1", false }, { "01.2.3.4", false }, { "1.2.3", false },
		{ "1.2.3.4.5", false }, { "127.1", false }, { "1.2.3.4:81", false },
		{ " 1.2.3.4", false }, { "1.2.3.4/x", false }, { "camera.example", false },
		{ "a.b.c.d", false }, { "", false }, { "0x7f.0.0.1", false },
		{ "1..3.4", false }, { "١.٢.٣.٤", false },
	};
	for (const Case &c : cases) {
		const QString address = QString::fromUtf8(c.address);
		EXPECT_EQ(IsDottedIPv4(address), c.valid) << c.address;
		const auto url = CameraPageUrl(address, 8080);
		EXPECT_EQ(url.has_value(), c.valid) << c.address;
		if (url) {
			EXPECT_EQ(url->host(), address);
			EXPECT_EQ(url->port(), 8080);
		}
	}
	// With an address that is valid, a port above 65535 or below 0 still gives no page.
	EXPECT_FALSE(CameraPageUrl("1.2.3.4", 65536));
	EXPECT_FALSE(CameraPageUrl("1.2.3.4", -1));
}

TEST_F(SearchWindow, TooManyCamerasAreReportedOnlyAtTheEndOfARun)
{
	// With this single reply the run ends with one warning that names 112 and leaves the list
	// empty.
	answerWith({ "cameras:112" });
	open();

	ASSERT_EQ(alerts.size(), 1);
	EXPECT_EQ(alerts.first().message, "112 cameras (more than maximum number) are detected.");
	EXPECT_EQ(alerts.first().style, parvolo::desktop::AlertStyleWarning);
	EXPECT_TRUE(window->cameras().isEmpty());

	// The once-a-second check meets the same condition and says nothing.
	QTest::qWait(1500);
	EXPECT_EQ(alerts.size(), 1);
	EXPECT_TRUE(window->cameras().isEmpty());
}

TEST_F(SearchWindow, ARebuiltListDropsTheSelectionAndTheButtons)
{
	answerWith({ camera("first", "192.168.0.31", "00:00:00:00:03:01"),
		     camera("second", "192.168.0.32", "00:00:00:00:03:02") });
	open();
	ASSERT_EQ(names().size(), 2);
	clickRow(1);
	ASSERT_TRUE(choiceButtonsEnabled());

	// Other cameras answer now (a discovery started elsewhere); the
	// once-a-second check sees the new count and rebuilds the list.
	answerWith({ camera("alpha", "192.168.0.41", "00:00:00:00:04:01"),
		     camera("beta", "192.168.0.42", "00:00:00:00:04:02"),
		     camera("gamma", "192.168.0.43", "00:00:00:00:04:03") });
	EnumrateDevices_Search();
	ASSERT_TRUE(QTest::qWaitFor([&] { return window->cameras().size() == 3; }, 30000));
	EXPECT_EQ(names(), (QStringList{ "alpha", "beta", "gamma" }));
	EXPECT_EQ(window->tableView()->selectedRow(), -1);
	EXPECT_FALSE(choiceButtonsEnabled());

	// OK and Control now hand over or open nothing.
	window->clickOK();
	window->clickControl();
	EXPECT_TRUE(delegate.chosen.isEmpty());
	EXPECT_TRUE(urls.isEmpty());
	EXPECT_TRUE(window->isVisible());

	// Cancel closes without a choice.
	QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
	EXPECT_FALSE(window->isVisible());
	EXPECT_EQ(window->result(), QDialog::Rejected);
	EXPECT_TRUE(delegate.chosen.isEmpty());
}
