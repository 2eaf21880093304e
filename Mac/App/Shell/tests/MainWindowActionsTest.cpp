// The main window's other actions: Search, Manual, Clear, Cancel, Escape,
// and the application menu's commands.

#include "MainWindowFixture.h"

#include <DiscoveryResponderProcess.h>
#include <PTZEnumrateDevices.h>
#include <parvolo/controls/CustomTableView.h>
#include <parvolo/search/SearchViewController.h>

#include <QMenuBar>

namespace {

QAction *menuAction(QMainWindow *window, const QString &text)
{
	for (QAction *menu : window->menuBar()->actions()) {
		if (!menu->menu())
			continue;
		for (QAction *action : menu->menu()->actions())
			if (action->text().remove('&') == text)
				return action;
	}
	return nullptr;
}

} // namespace

TEST_F(MainWindowTest, SearchFillsTheFormAndSetRegistersTheChosenCamera)
{
	StandinCamera camera("tolvek");
	DiscoveryResponderProcess responder({
		"camera:MODEL=IPCARD;NAME=Yard;MAC=00:00:00:00:00:0B;IPADR=127.0.0.1;GATEWAY=127.0.0.254;MASK=255.0.0.0",
		"camera:MODEL=IPCARD;NAME=Attic;MAC=00:00:00:00:00:0A;IPADR=192.168.0.11;GATEWAY=192.168.0.1;MASK=255.255.255.0",
	});
	ASSERT_TRUE(responder.running());
	setenv("KEL_TEST_DISCOVERY_DEST", responder.destination().c_str(), 1);
	EnumrateDevices_Open();

	clickRow(0);
	type(vc()->HTTPField, camera.portText());

	// Drives the modal search window: waits for its list, picks "Yard"
	// (the second row in name order) and presses OK.
	int64_t portSeen = -1;
	QStringList namesSeen;
	QTimer driver;
	QElapsedTimer clock;
	clock.start();
	QObject::connect(&driver, &QTimer::timeout, [&]() {
		auto *search = qobject_cast<SearchViewController *>(QApplication::activeModalWidget());
		if (!search) {
			if (clock.elapsed() > 60000)
				driver.stop();
			return;
		}
		if (clock.elapsed() > 60000) {
			ADD_FAILURE() << "search window: searching " << search->isSearching() << ", cameras "
				      << search->cameras().size() << ", requests " << responder.requests().size();
			search->clickCancel();
			return;
		}
		if (search->isSearching() || search->cameras().size() < 2)
			return;
		driver.stop();
		portSeen = search->Port;
		for (const CameraDataPtr &c : search->cameras())
			namesSeen << c->CameraName();
		auto *table = search->tableView();
		QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
				  QPoint(30, table->rowViewportPosition(1) + table->rowHeight(1) / 2));
		QTest::mouseClick(search->okButton(), Qt::LeftButton);
	});
	driver.start(50);
	QTest::mouseClick(vc()->searchButton, Qt::LeftButton);

	EXPECT_EQ(portSeen, camera.port());
	EXPECT_EQ(namesSeen, (QStringList{ "Attic", "Yard" }));
	const CameraDataPtr edit = document_->EditData();
	EXPECT_EQ(vc()->IPAddressField->text(), "127.0.0.1");
	EXPECT_EQ(edit->IPAddress(), "127.0.0.1");
	EXPECT_EQ(edit->CameraName(), "Yard");
	EXPECT_EQ(edit->DefaultGW(), "127.0.0.254");
	EXPECT_EQ(edit->MacAddr(), "00:00:00:00:00:0B");
	EXPECT_EQ(edit->SubnetMask(), "255.0.0.0");
	EXPECT_EQ(vc()->HTTPField->text(), camera.portText());
	ASSERT_TRUE(vc()->searchedData);

	type(vc()->UserField, "admin");
	typePassword("Tolvek:pw 1");
	ASSERT_TRUE(set());
	EXPECT_TRUE(alerts_.seen.isEmpty()) << alerts_.messages().join('|').toStdString();
	EXPECT_EQ(slot(0)->IPAddress(), "127.0.0.1");
	EXPECT_EQ(slot(0)->IsConfirmed(), 0);
	EXPECT_EQ(counter(1), "0");
}

TEST_F(MainWindowTest, ManualClearAndCancelFollowTheButtonRules)
{
	CameraDataPtr stored = slot(1);
	stored->setIPAddress("10.1.2.3");
	stored->setHTTPPort("8080");
	stored->setUser("viewer");
	stored->setPasword("secret");
	stored->setCodecNo(2);

	clickRow(1);
	EXPECT_EQ(vc()->IPAddressField->text(), "10.1.2.3");
	EXPECT_EQ(vc()->DummyPassField->text(), kMask);
	EXPECT_EQ(vc()->CodecBox->currentIndex(), 1);
	EXPECT_FALSE(vc()->cancelButton->isEnabled());
	EXPECT_TRUE(vc()->clearButton->isEnabled());
	EXPECT_TRUE(vc()->controlButton->isEnabled());

	// Manual entry switches the RTSP port field.
	EXPECT_FALSE(vc()->RTSPField->isEnabled());
	QTest::mouseClick(vc()->ManualSwitch, Qt::LeftButton, {}, QPoint(4, vc()->ManualSwitch->height() / 2));
	EXPECT_EQ(document_->EditData()->IsManual(), 1);
	EXPECT_TRUE(vc()->RTSPField->isEnabled());
	QTest::mouseClick(vc()->ManualSwitch, Qt::LeftButton, {}, QPoint(4, vc()->ManualSwitch->height() / 2));
	EXPECT_EQ(document_->EditData()->IsManual(), 0);
	EXPECT_FALSE(vc()->RTSPField->isEnabled());

	// Clear on a slot with a camera: defaults, Cancel on, Control and Clear off.
	QTest::mouseClick(vc()->clearButton, Qt::LeftButton);
	EXPECT_EQ(vc()->IPAddressField->text(), "");
	EXPECT_EQ(vc()->HTTPField->text(), "80");
	EXPECT_EQ(vc()->UserField->text(), "");
	EXPECT_EQ(vc()->DummyPassField->text(), "");
	EXPECT_EQ(vc()->CodecBox->currentIndex(), 0);
	EXPECT_TRUE(vc()->cancelButton->isEnabled());
	EXPECT_FALSE(vc()->controlButton->isEnabled());
	EXPECT_FALSE(vc()->clearButton->isEnabled());
	EXPECT_FALSE(vc()->RTSPField->isEnabled());
	EXPECT_TRUE(vc()->setButton->isEnabled());

	// Cancel brings the stored values back.
	QTest::mouseClick(vc()->cancelButton, Qt::LeftButton);
	EXPECT_EQ(vc()->IPAddressField->text(), "10.1.2.3");
	EXPECT_EQ(vc()->HTTPField->text(), "8080");
	EXPECT_EQ(vc()->UserField->text(), "viewer");
	EXPECT_EQ(vc()->DummyPassField->text(), kMask);
	EXPECT_EQ(document_->EditData()->Pasword(), "secret");
	EXPECT_EQ(vc()->CodecBox->currentIndex(), 1);
	EXPECT_FALSE(vc()->cancelButton->isEnabled());
	EXPECT_EQ(vc()->selectedRow, 1);

	// Clear on an empty slot leaves Cancel off; Escape changes nothing.
	clickRow(2);
	QTest::mouseClick(vc()->clearButton, Qt::LeftButton);
	EXPECT_FALSE(vc()->cancelButton->isEnabled());
	QTest::keyClick(vc(), Qt::Key_Escape);
	EXPECT_EQ(vc()->selectedRow, 2);
	EXPECT_TRUE(alerts_.seen.isEmpty());
}

TEST_F(MainWindowTest, EmptyingAStoredSlotAsksBeforeDeletingIt)
{
	StandinCamera camera("tolvek");
	writeFile(folder() + "/ZULState1", "0");
	alerts_.answers = { true };	// the in-use question
	ASSERT_TRUE(registerCamera(0, camera, "admin", "Tolvek:pw 1"));
	ASSERT_EQ(counter(1), "0");

	// Cleared form on a stored slot: the delete question, not the in-use one.
	alerts_.seen.clear();
	QTest::mouseClick(vc()->clearButton, Qt::LeftButton);
	ASSERT_TRUE(set());
	EXPECT_EQ(alerts_.messages(), QStringList{ "Do you want to delete this camera?" });
	EXPECT_EQ(slot(0)->IPAddress(), "Unregistered");
	EXPECT_TRUE(slot(0)->IsCleared());
	EXPECT_EQ(counter(1), "1");
}

TEST_F(MainWindowTest, DeleteAllSettingsEmptiesEverySlotAndTheForm)
{
	StandinCamera camera("tolvek");
	ASSERT_TRUE(registerCamera(2, camera, "admin", "Tolvek:pw 1"));
	const QString cameraFile = folder() + "/Parvolo.dat";
	ASSERT_TRUE(QFile::exists(cameraFile));

	QAction *deleteAll = menuAction(window_.get(), "Delete All Settings...");
	ASSERT_NE(deleteAll, nullptr);
	deleteAll->trigger();
	EXPECT_EQ(alerts_.messages(), QStringList{ "Do you want to delete all the settings?" });
	for (int row = 0; row < 5; ++row)
		EXPECT_EQ(cell(row, ColAddress), "Unregistered") << row;
	EXPECT_FALSE(QFile::exists(cameraFile));
	EXPECT_EQ(counter(1), "0");
	EXPECT_EQ(counter(3), "1");
	EXPECT_EQ(counter(5), "0");
	EXPECT_FALSE(vc()->IPAddressField->isEnabled());
	EXPECT_TRUE(vc()->guideLabel->isVisible());
	EXPECT_EQ(vc()->tableView->selectedRow(), -1);

	// Storing a camera afterwards makes a new file that a new start reads.
	ASSERT_TRUE(registerCamera(1, camera, "admin", "Tolvek:pw 1"));
	close();
	open();
	EXPECT_EQ(slot(1)->IPAddress(), "127.0.0.1");
	EXPECT_EQ(slot(2)->IPAddress(), "Unregistered");
}

TEST_F(MainWindowTest, ExitAsksAboutUnsavedEdits)
{
	clickRow(0);
	type(vc()->IPAddressField, "10.0.0.9");
	QAction *exit = menuAction(window_.get(), "Exit");
	ASSERT_NE(exit, nullptr);
	alerts_.answers = { false };
	exit->trigger();
	EXPECT_EQ(alerts_.messages(), QStringList{ "Do you want to discard the changes?" });
	EXPECT_TRUE(window_->isVisible());

	// "OK": the window closes after one question.
	alerts_.answers = { true };
	exit->trigger();
	EXPECT_EQ(alerts_.seen.size(), 2);
	EXPECT_FALSE(window_->isVisible());
}

TEST_F(MainWindowTest, FieldTableAndDoubleClickCallbacks)
{
	CameraDataPtr stored = slot(4);
	stored->setIPAddress("10.1.2.3");
	stored->setHTTPPort("8080");
	stored->setUser("viewer");
	stored->setPasword("secret");

	// Command-click (Control here) selects that row alone and loads it.
	clickRow(1);
	auto *table = vc()->tableView;
	QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
			  QPoint(40, table->rowViewportPosition(4) + 5));
	EXPECT_EQ(vc()->selectedRow, 4);
	EXPECT_EQ(table->selectedRow(), 4);
	EXPECT_EQ(vc()->IPAddressField->text(), "10.1.2.3");

	// Tab out of the user field opens an empty password entry; Cancel
	// comes on because the record holds a password. The focus moves on
	// only in the active window.
	ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
	EXPECT_FALSE(vc()->cancelButton->isEnabled());
	vc()->UserField->setFocus();
	QTest::keyClick(vc()->UserField, Qt::Key_Tab);
	EXPECT_TRUE(vc()->PassField->isVisible());
	EXPECT_FALSE(vc()->DummyPassField->isVisible());
	EXPECT_EQ(vc()->PassField->text(), "");
	EXPECT_TRUE(vc()->cancelButton->isEnabled());

	// Passed by without a key, that entry is the stored password's mask
	// again once the focus moves on.
	vc()->UserField->setFocus();
	EXPECT_FALSE(vc()->PassField->isVisible());
	EXPECT_TRUE(vc()->DummyPassField->isVisible());
	EXPECT_EQ(vc()->DummyPassField->text(), kMask);

	// Beginning to edit another field with an entry that a click opened
	// and left empty falls back to the empty mask.
	QTest::mouseClick(vc()->DummyPassField, Qt::LeftButton);
	EXPECT_TRUE(vc()->PassField->isVisible());
	vc()->UserField->setFocus();
	QTest::keyClicks(vc()->UserField, "2");
	EXPECT_FALSE(vc()->PassField->isVisible());
	EXPECT_TRUE(vc()->DummyPassField->isVisible());
	EXPECT_EQ(vc()->DummyPassField->text(), "");

	// The stream choice: item index + 1.
	vc()->CodecBox->setFocus();
	QTest::keyClick(vc()->CodecBox, Qt::Key_Down);
	QTest::keyClick(vc()->CodecBox, Qt::Key_Down);
	EXPECT_EQ(document_->EditData()->CodecNo(), 3);

	// A double click on the row opens the camera's page.
	clickRow(4);
	QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, QPoint(40, table->rowViewportPosition(4) + 5));
	ASSERT_EQ(urls_.size(), 1);
	EXPECT_EQ(urls_[0].toString(), "http://10.1.2.3:8080");

	// A click below the rows ends the editing.
	QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(40, table->viewport()->height() - 2));
	EXPECT_EQ(vc()->selectedRow, -1);
	EXPECT_FALSE(document_->currentCamera());
	EXPECT_FALSE(vc()->IPAddressField->isEnabled());
	EXPECT_FALSE(vc()->setButton->isEnabled());
}

TEST_F(MainWindowTest, ACameraFileThatCannotBeWrittenIsReported)
{
	clickRow(1);
	type(vc()->UserField, "operator");
	// The settings folder turns into a plain file: nothing can be written
	// into it, whoever runs the test.
	const QString settings = folder();
	ASSERT_TRUE(QDir(settings).removeRecursively());
	writeFile(settings, "not a folder");

	ASSERT_TRUE(set());
	EXPECT_EQ(alerts_.messages(), QStringList{ "The camera settings could not be saved." });
	EXPECT_EQ(alerts_.seen[0].style, 2);

	QFile::remove(settings);
	QDir().mkpath(settings);
}
