// Drives the real main window: stand-in cameras, the stand-in Webcam, the
// real keyring and a settings folder of its own per test.

#include "MainWindowFixture.h"

#include <parvolo/shell/SlotTableModel.h>

TEST_F(MainWindowTest, FreshStartShowsFiveUnregisteredSlotsWithTheFormOff)
{
	ASSERT_EQ(vc()->tableView->model()->rowCount(), 5);
	for (int row = 0; row < 5; ++row) {
		EXPECT_EQ(cell(row, ColNo), QString::number(row + 1));
		EXPECT_EQ(cell(row, ColAddress), "Unregistered");
	}
	EXPECT_EQ(vc()->tableView->selectedRow(), -1);
	EXPECT_EQ(vc()->selectedRow, -1);
	EXPECT_TRUE(vc()->guideLabel->isVisible());
	for (QWidget *off : std::initializer_list<QWidget *>{ vc()->setButton, vc()->controlButton, vc()->clearButton,
							      vc()->cancelButton, vc()->IPAddressField, vc()->HTTPField })
		EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();

	// Selecting a slot opens its empty record for editing.
	clickRow(2);
	EXPECT_EQ(vc()->selectedRow, 2);
	EXPECT_TRUE(vc()->IPAddressField->isEnabled());
	EXPECT_TRUE(vc()->setButton->isEnabled());
	EXPECT_EQ(vc()->IPAddressField->text(), "");
	EXPECT_EQ(vc()->HTTPField->text(), "80");
	EXPECT_FALSE(vc()->guideLabel->isVisible());
	EXPECT_TRUE(alerts_.seen.isEmpty());
}

TEST_F(MainWindowTest, RegistrationOutcomesDecideAlertAndStoredState)
{
	StandinCamera tolvek("tolvek");
	StandinCamera secondTolvek("tolvek");
	StandinCamera unknown("unknown");
	StandinCamera noRtspPort("tolvek", { "--unset", "network.RTSPPort" });
	StandinCamera forbidden("ombrel", { "--unset", "streaming.RTSPPort", "--set",
					     "streaming.AllOccuredNotifications=1" });
	ASSERT_GT(tolvek.port(), 0);
	const QString closed = QString::number(closedPort());

	struct Case {
		const char *name;
		int row;
		QString port;
		QString user;
		QString password;
		const char *webcamStatus;
		CGI_ERRCODE code;
		int style;	 // -1: no alert
		int confirmed;	 // -1: nothing stored
	};
	const Case cases[] = {
		{ "connected", 0, tolvek.portText(), "admin", "Tolvek:pw 1", nullptr, CGI_ERRCODE::Connected, -1, 0 },
		{ "connection failed", 1, closed, "admin", "x", nullptr, CGI_ERRCODE::ConnectionFailed, 0, 1 },
		{ "unknown camera", 2, unknown.portText(), "", "", nullptr, CGI_ERRCODE::UnknownCamera, 2, 2 },
		{ "stream refused", 3, secondTolvek.portText(), "admin", "Tolvek:pw 1", "1", CGI_ERRCODE::AuthenticationFailed, 2, 1 },
		{ "no RTSP port", 4, noRtspPort.portText(), "admin", "Tolvek:pw 1", nullptr, CGI_ERRCODE::RTSPEmpty, 2, -1 },
		{ "RTSP port forbidden", 4, forbidden.portText(), "admin", "Ombrel/pw", nullptr, CGI_ERRCODE::OMBRForbidden, 2, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		alerts_.seen.clear();
		if (c.webcamStatus)
			qputenv("KEL_WEBCAM_RTSP_STATUS", c.webcamStatus);
		else
			qunsetenv("KEL_WEBCAM_RTSP_STATUS");
		clickRow(c.row);
		fillForm(QStringLiteral("127.0.0.1"), c.port, c.user, c.password);
		ASSERT_TRUE(set());

		if (c.style < 0) {
			EXPECT_TRUE(alerts_.seen.isEmpty()) << alerts_.messages().join('|').toStdString();
		} else {
			ASSERT_EQ(alerts_.seen.size(), 1);
			EXPECT_EQ(alerts_.seen[0].message, GetErrorMessage(c.code, true));
			EXPECT_EQ(alerts_.seen[0].style, c.style);
		}
		if (c.confirmed >= 0) {
			EXPECT_EQ(slot(c.row)->IPAddress(), "127.0.0.1");
			EXPECT_EQ(slot(c.row)->HTTPPort(), c.port);
			EXPECT_EQ(slot(c.row)->IsConfirmed(), c.confirmed);
			EXPECT_EQ(counter(c.row + 1), "0");
			// The form shows the stored slot again.
			EXPECT_EQ(vc()->selectedRow, c.row);
			EXPECT_EQ(vc()->IPAddressField->text(), "127.0.0.1");
		} else {
			EXPECT_EQ(slot(c.row)->IPAddress(), "Unregistered");
			EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/ZULState%1_set").arg(c.row + 1)));
			EXPECT_EQ(vc()->IPAddressField->text(), "127.0.0.1");
			EXPECT_EQ(vc()->DummyPassField->text(), kMask);
			EXPECT_TRUE(vc()->IPAddressField->isEnabled());
		}
	}
	qunsetenv("KEL_WEBCAM_RTSP_STATUS");

	// The camera file holds what the table showed.
	close();
	open();
	const int expected[] = { 0, 1, 2, 1 };
	for (int row = 0; row < 4; ++row) {
		EXPECT_EQ(slot(row)->IPAddress(), "127.0.0.1") << row;
		EXPECT_EQ(slot(row)->IsConfirmed(), expected[row]) << row;
	}
	EXPECT_EQ(slot(0)->Pasword(), "Tolvek:pw 1");
	EXPECT_EQ(slot(4)->IPAddress(), "Unregistered");
	// A start with a camera selects the first row.
	EXPECT_EQ(vc()->selectedRow, 0);
	EXPECT_EQ(vc()->DummyPassField->text(), kMask);
}

TEST_F(MainWindowTest, PortAndAddressChecksComeInOrder)
{
	const QString http = QStringLiteral("Enter a number between 0 and 65535 for HTTP Port.");
	const QString rtsp = QStringLiteral("Enter a number between 0 and 65535 for RTSP Port.");
	const QString ipv4 = QStringLiteral("Enter the IP Address in IPv4 format.");
	struct Case {
		QString port;
		bool manual;
		QString rtspPort;
		QString address;
		QString message;
	};
	const Case cases[] = {
		{ "65536", false, "554", "10.0.0.1", http },
		{ "-1", false, "554", "10.0.0.1", http },
		{ "80a", false, "554", "256.1.1.1", http },
		{ "", false, "554", "10.0.0.1", http },
		{ "80", true, "", "10.0.0.1", rtsp },
		{ "80", true, "70000", "256.1.1.1", rtsp },
		{ "80", false, "99999", "256.1.1.1", ipv4 },
		{ "80", false, "554", "192.168.1", ipv4 },
	};
	clickRow(0);
	for (const Case &c : cases) {
		SCOPED_TRACE((c.port + "/" + c.rtspPort + "/" + c.address).toStdString());
		alerts_.seen.clear();
		if ((vc()->ManualSwitch->isChecked()) != c.manual)
			QTest::mouseClick(vc()->ManualSwitch, Qt::LeftButton, {}, QPoint(4, vc()->ManualSwitch->height() / 2));
		ASSERT_EQ(vc()->RTSPField->isEnabled(), c.manual);
		type(vc()->IPAddressField, c.address);
		type(vc()->HTTPField, c.port);
		if (c.manual)
			type(vc()->RTSPField, c.rtspPort);
		ASSERT_TRUE(set());
		ASSERT_EQ(alerts_.seen.size(), 1);
		EXPECT_EQ(alerts_.seen[0].message, c.message);
		EXPECT_EQ(alerts_.seen[0].style, 2);
		EXPECT_EQ(slot(0)->IPAddress(), "Unregistered");
		EXPECT_EQ(vc()->IPAddressField->text(), c.address);
		EXPECT_TRUE(vc()->tableView->isEnabled());
		EXPECT_TRUE(vc()->setButton->isEnabled());
	}
	EXPECT_FALSE(QFile::exists(folder() + "/ZULState1_set"));
}

TEST_F(MainWindowTest, EmptyAddressStoresAnEmptySlotWithoutAskingAnyCamera)
{
	clickRow(1);
	type(vc()->UserField, "operator");
	type(vc()->HTTPField, "0080");
	ASSERT_TRUE(set());
	EXPECT_TRUE(alerts_.seen.isEmpty());
	EXPECT_EQ(slot(1)->IPAddress(), "Unregistered");
	EXPECT_EQ(slot(1)->User(), "operator");
	EXPECT_EQ(slot(1)->HTTPPort(), "80");
	EXPECT_EQ(counter(2), "0");
}

TEST_F(MainWindowTest, ACameraHeldByAnotherSlotIsRefused)
{
	StandinCamera camera("tolvek");
	ASSERT_TRUE(registerCamera(1, camera, "admin", "Tolvek:pw 1"));
	ASSERT_TRUE(alerts_.seen.isEmpty());

	// The same address, port and stream in slot 4.
	clickRow(3);
	fillForm("127.0.0.1", camera.portText(), "admin", "Tolvek:pw 1");
	ASSERT_TRUE(set());
	EXPECT_EQ(alerts_.messages(), QStringList{ "This camera is already registered." });
	EXPECT_EQ(alerts_.seen[0].style, 2);
	EXPECT_EQ(slot(3)->IPAddress(), "Unregistered");
	EXPECT_FALSE(QFile::exists(folder() + "/ZULState4_set"));
	EXPECT_EQ(vc()->IPAddressField->text(), "127.0.0.1");

	// Setting slot 2 again with its own camera is no duplicate.
	alerts_.seen.clear();
	clickRow(1);
	type(vc()->UserField, "admin");
	ASSERT_TRUE(set());
	EXPECT_TRUE(alerts_.seen.isEmpty()) << alerts_.messages().join('|').toStdString();
	EXPECT_EQ(counter(2), "1");
}

TEST_F(MainWindowTest, KeysDoNotMoveTheSelectionWhileASetRunIsBusy)
{
	StandinCamera first("tolvek");
	StandinCamera slow("tolvek", { "--delay", "all=600" });
	ASSERT_TRUE(registerCamera(0, first, "admin", "Tolvek:pw 1"));

	clickRow(2);
	fillForm("127.0.0.1", slow.portText(), "admin", "Tolvek:pw 1");
	QSignalSpy finished(vc(), &ViewController::registrationFinished);
	QTest::mouseClick(vc()->setButton, Qt::LeftButton);
	// The run can end only on this thread, so it is still busy when the key
	// comes right after.
	ASSERT_TRUE(QTest::qWaitFor([&] { return vc()->isRegistering(); }, 30000));
	// A key that would select the first slot, sent while the camera answers.
	QTest::keyClick(vc(), Qt::Key_Space);
	EXPECT_EQ(vc()->selectedRow, 2);
	ASSERT_TRUE(finished.wait(60000));
	EXPECT_TRUE(alerts_.seen.isEmpty()) << alerts_.messages().join('|').toStdString();
	EXPECT_EQ(slot(2)->IPAddress(), "127.0.0.1");
	EXPECT_EQ(slot(2)->HTTPPort(), slow.portText());
	EXPECT_EQ(slot(0)->HTTPPort(), first.portText());

	// Once the run is over the key works again.
	QTest::keyClick(vc(), Qt::Key_Space);
	EXPECT_EQ(vc()->selectedRow, 0);
}

TEST_F(MainWindowTest, InUseQuestionWhenTheStateFileHoldsANumber)
{
	writeFile(folder() + "/ZULState1", "3");
	clickRow(0);
	fillForm("127.0.0.1", QString::number(closedPort()), "admin", "secret");
	alerts_.answers = { false };
	ASSERT_TRUE(set());
	ASSERT_EQ(alerts_.seen.size(), 1);
	EXPECT_EQ(alerts_.seen[0].message, "This camera is in use. Do you want to stop camera and change the settings?");
	EXPECT_EQ(alerts_.seen[0].style, 0);
	EXPECT_EQ(alerts_.seen[0].buttons, parvolo::desktop::AlertButtons::OkCancel);
	// Declined: the stored slot is shown again and nothing is stored.
	EXPECT_EQ(vc()->IPAddressField->text(), "");
	EXPECT_EQ(slot(0)->IPAddress(), "Unregistered");
	EXPECT_FALSE(QFile::exists(folder() + "/ZULState1_set"));
	EXPECT_TRUE(vc()->IPAddressField->isEnabled());
}

TEST_F(MainWindowTest, StatusTextsComeFromStateFilesAndInquiries)
{
	StandinCamera camera("tolvek");
	auto registered = [&](int index, int64_t confirmed) {
		CameraDataPtr record = slot(index);
		record->setIPAddress("127.0.0.1");
		record->setHTTPPort(camera.portText());
		record->setCodecNo(index < 3 ? index + 1 : 1);
		record->setUser("admin");
		record->setPasword("Tolvek:pw 1");
		record->setIsConfirmed(confirmed);
	};
	registered(0, 0);
	registered(1, 0);
	registered(2, 0);
	registered(3, 0);
	registered(4, 2);
	writeFile(folder() + "/ZULState1", "0");
	writeFile(folder() + "/ZULState2", "2");
	writeFile(folder() + "/ZULState3", "1");
	writeFile(folder() + "/ZULState4", "0\n");	// not a number: the camera is asked

	QSignalSpy updated(vc(), &ViewController::slotStatusUpdated);
	vc()->RefreshAllStatus();
	EXPECT_EQ(cell(0, ColStatus), "On stream");
	EXPECT_EQ(cell(1, ColStatus), "On stream");
	EXPECT_EQ(cell(1, ColAudio), "Mute");
	EXPECT_EQ(cell(4, ColStatus), "Unknown camera");
	ASSERT_TRUE(QTest::qWaitFor([&] { return !cell(2, ColStatus).isEmpty() && !cell(3, ColStatus).isEmpty(); }, 30000));
	EXPECT_EQ(cell(2, ColStatus), "Connection refused");
	EXPECT_EQ(cell(3, ColStatus), GetErrorMessage(CGI_ERRCODE::Connected, false));
	// The answer's camera name, video size and audio come with it.
	EXPECT_EQ(cell(3, ColName), "Tolvek Hall");
	EXPECT_FALSE(cell(3, 4).isEmpty());
	EXPECT_EQ(cell(3, ColAudio), "On");

	slot(4)->setIsConfirmed(1);
	vc()->RefreshAllStatus();
	EXPECT_EQ(cell(4, ColStatus), "Not Confirmed");
}

TEST_F(MainWindowTest, LateStatusAnswerIsDroppedWhenTheSlotGotAnotherCamera)
{
	StandinCamera slow("tolvek", { "--delay", "all=500" });
	CameraDataPtr record = slot(0);
	record->setIPAddress("127.0.0.1");
	record->setHTTPPort(slow.portText());
	record->setUser("admin");
	record->setPasword("Tolvek:pw 1");
	record->setIsConfirmed(0);
	vc()->RefreshAllStatus();
	// Another camera takes the slot while the first one answers.
	record->setIPAddress("127.0.0.2");
	QTest::qWait(2500);
	// The first camera's answer (its name, "Connected") never shows on the
	// slot; only a check of the new camera may have written a status.
	EXPECT_EQ(cell(0, ColName), "");
	EXPECT_NE(cell(0, ColStatus), GetErrorMessage(CGI_ERRCODE::Connected, false));
}

TEST_F(MainWindowTest, DeleteFromTheContextMenuResetsTheSlotAndRaisesItsCounter)
{
	StandinCamera camera("tolvek");
	ASSERT_TRUE(registerCamera(0, camera, "admin", "Tolvek:pw 1"));
	ASSERT_EQ(counter(1), "0");

	QObject::connect(vc()->tableMenu, &QMenu::aboutToShow, vc()->tableMenu, [this]() {
		QTimer::singleShot(0, vc()->tableMenu, [this]() {
			vc()->tableMenu->actions().first()->trigger();
			vc()->tableMenu->close();
		});
	}, Qt::SingleShotConnection);
	auto *table = vc()->tableView;
	const QPoint at(40, table->rowViewportPosition(0) + 5);
	QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
	QApplication::sendEvent(table->viewport(), &event);

	EXPECT_EQ(alerts_.messages(), QStringList{ "Do you want to delete this camera?" });
	EXPECT_EQ(cell(0, ColAddress), "Unregistered");
	EXPECT_EQ(counter(1), "1");
	EXPECT_TRUE(vc()->IPAddressField->isEnabled());
	EXPECT_EQ(vc()->IPAddressField->text(), "");

	close();
	open();
	EXPECT_EQ(slot(0)->IPAddress(), "Unregistered");
}

TEST_F(MainWindowTest, DiscardQuestionOnCloseAndQuitButNotOnPowerOff)
{
	delegate_->setRunningApplicationsSource([] { return std::vector<parvolo::desktop::RunningApplication>{}; });
	ASSERT_TRUE(delegate_->applicationWillFinishLaunching());

	clickRow(0);
	type(vc()->IPAddressField, "10.0.0.7");

	// Closing the window: the question, and "Cancel" keeps it open.
	alerts_.answers = { false };
	window_->close();
	EXPECT_EQ(alerts_.messages(), QStringList{ "Do you want to discard the changes?" });
	EXPECT_TRUE(window_->isVisible());

	// A quit request: the same question; "Cancel" keeps the application.
	// (The guard ends each loop below at the latest; it is a local timer
	// so that it never fires into a later test.)
	QTimer guard;
	guard.setSingleShot(true);
	QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
	alerts_.answers = { false };
	QTimer::singleShot(0, delegate_.get(), [this] { delegate_->terminate(); });
	guard.start(500);
	EXPECT_EQ(qApp->exec(), 7);
	EXPECT_EQ(alerts_.seen.size(), 2);

	// Power-off: the application ends without asking.
	QTimer::singleShot(0, [] { ::raise(SIGTERM); });
	guard.start(30000);
	EXPECT_EQ(qApp->exec(), 0);
	guard.stop();
	EXPECT_TRUE(delegate_->isShutdown);
	EXPECT_EQ(alerts_.seen.size(), 2);
}

TEST_F(MainWindowTest, SingleInstanceCheckMatchesOnlyPresentValues)
{
	using parvolo::desktop::RunningApplication;
	const std::optional<QString> own = parvolo::desktop::ownExecutable();
	struct Case {
		const char *name;
		RunningApplication other;
		bool goesOn;
		bool alert;
	};
	const Case cases[] = {
		{ "own process", { ::getpid(), AppDelegate::identity(), own }, true, false },
		{ "same identity", { 1, AppDelegate::identity(), QString("/opt/other") }, false, true },
		{ "same executable", { 1, QString("org.other"), own }, false, false },
		{ "nothing known", { 1, std::nullopt, std::nullopt }, true, false },
		{ "another program", { 1, QString("org.other"), QString("/usr/bin/other") }, true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		alerts_.seen.clear();
		AppDelegate delegate;
		const RunningApplication other = c.other;
		delegate.setRunningApplicationsSource([other] { return std::vector<RunningApplication>{ other }; });
		EXPECT_EQ(delegate.applicationWillFinishLaunching(), c.goesOn);
		if (c.alert) {
			ASSERT_EQ(alerts_.seen.size(), 1);
			EXPECT_EQ(alerts_.seen[0].message, "It's already running.");
			EXPECT_EQ(alerts_.seen[0].style, 2);
		} else {
			EXPECT_TRUE(alerts_.seen.isEmpty());
		}
	}

	// Without an identity of its own (it could not be announced), another
	// program without one is still not this application.
	const QString folder = QString::fromStdString(kel::platform::tempPath("parvolo-apps"));
	QDir(folder).removeRecursively();
	writeFile(folder, "in the way");
	{
		AppDelegate delegate;
		delegate.setRunningApplicationsSource([] {
			return std::vector<RunningApplication>{ { 1, std::nullopt, QString("/usr/bin/other") } };
		});
		EXPECT_TRUE(delegate.applicationWillFinishLaunching());
		EXPECT_TRUE(alerts_.seen.isEmpty());
	}
	QFile::remove(folder);
}

TEST_F(MainWindowTest, ControlOpensTheEditedCamerasPage)
{
	clickRow(0);
	type(vc()->IPAddressField, "192.168.0.10");
	type(vc()->HTTPField, "8080");
	ASSERT_TRUE(vc()->controlButton->isEnabled());
	QTest::mouseClick(vc()->controlButton, Qt::LeftButton);
	ASSERT_EQ(urls_.size(), 1);
	EXPECT_EQ(urls_[0].toString(), "http://192.168.0.10:8080");

	type(vc()->IPAddressField, "192.168.0.256");
	EXPECT_FALSE(vc()->controlButton->isEnabled());
}

TEST_F(MainWindowTest, LengthLimitsKeepFieldAndRecordTogether)
{
	clickRow(0);
	type(vc()->IPAddressField, "192.168.100.100");
	QTest::keyClicks(vc()->IPAddressField, "1");
	EXPECT_EQ(vc()->IPAddressField->text(), "192.168.100.100");
	EXPECT_EQ(document_->EditData()->IPAddress(), "192.168.100.100");

	const QString user(64, QLatin1Char('u'));
	type(vc()->UserField, user);
	QTest::keyClicks(vc()->UserField, "x");
	EXPECT_EQ(vc()->UserField->text(), user);
	EXPECT_EQ(document_->EditData()->User(), user);

	typePassword(QString(64, QLatin1Char('p')));
	QTest::keyClicks(vc()->PassField, "q");
	EXPECT_EQ(vc()->PassField->text(), QString(64, QLatin1Char('p')));
	EXPECT_EQ(document_->EditData()->Pasword(), QString(64, QLatin1Char('p')));
}

TEST_F(MainWindowTest, LengthLimitsCountCharactersNotUtf16Units)
{
	// One key event per character, as an input method delivers an emoji.
	auto typeCharacters = [](QLineEdit *field, const QString &text) {
		for (char32_t c : text.toUcs4())
			QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
	};
	auto repeat = [](const QString &text, int times) { return text.repeated(times); };
	const QString emoji = QStringLiteral("\U0001F600");
	const QString acute = QStringLiteral("\u0301"); // a combining mark is a character of its own
	clickRow(0);
	QLineEdit *const user = vc()->UserField;
	QLineEdit *const pass = vc()->PassField;
	QLineEdit *const address = vc()->IPAddressField;

	struct Case {
		const char *what;
		QLineEdit *field;
		const char *property;
		QString typed;
		QString expected;
	} cases[] = {
		{"user: 63 letters and an emoji", user, "User", repeat("u", 63) + emoji, repeat("u", 63) + emoji},
		{"user: 64 emoji, the 65th refused", user, "User", repeat(emoji, 65), repeat(emoji, 64)},
		{"user: a combining mark beyond 64", user, "User", repeat("u", 63) + "e" + acute, repeat("u", 63) + "e"},
		{"user: exactly 64 with combining marks", user, "User", repeat("e" + acute, 32), repeat("e" + acute, 32)},
		{"password: 64 emoji, the 65th refused", pass, "Pasword", repeat(emoji, 65), repeat(emoji, 64)},
		{"address: 14 digits and an emoji", address, "IPAddress", repeat("1", 14) + emoji, repeat("1", 14) + emoji},
		{"address: 15 emoji, the 16th refused", address, "IPAddress", repeat(emoji, 16), repeat(emoji, 15)},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		if (c.field == pass) {
			// The password entry opens empty.
			QTest::mouseClick(vc()->DummyPassField, Qt::LeftButton);
		} else {
			type(c.field, "");
		}
		ASSERT_EQ(c.field->text(), "");
		typeCharacters(c.field, c.typed);
		EXPECT_EQ(c.field->text(), c.expected);
		EXPECT_EQ(document_->EditData()->property(c.property).toString(), c.expected);
	}

	// A refused character in the middle puts the cursor back one character,
	// never between the two halves of one.
	type(user, "");
	typeCharacters(user, repeat(emoji, 64));
	user->setCursorPosition(4);
	typeCharacters(user, emoji);
	EXPECT_EQ(user->text(), repeat(emoji, 64));
	EXPECT_EQ(user->cursorPosition(), 4);
}

TEST_F(MainWindowTest, ScreenshotOfRegisteredCameras)
{
	StandinCamera tolvek("tolvek");
	StandinCamera veska("veska");
	StandinCamera ombrel("ombrel");
	ASSERT_TRUE(registerCamera(0, tolvek, "admin", "Tolvek:pw 1"));
	ASSERT_TRUE(registerCamera(1, veska, "admin", "Veska@pw"));
	ASSERT_TRUE(registerCamera(3, ombrel, "admin", "Ombrel/pw"));
	ASSERT_TRUE(alerts_.seen.isEmpty()) << alerts_.messages().join('|').toStdString();
	writeFile(folder() + "/ZULState1", "0");
	writeFile(folder() + "/ZULState2", "2");

	vc()->RefreshAllStatus();
	ASSERT_TRUE(QTest::qWaitFor([&] { return !cell(3, ColStatus).isEmpty(); }, 30000));
	EXPECT_EQ(cell(0, ColStatus), "On stream");
	EXPECT_EQ(cell(1, ColAudio), "Mute");
	clickRow(0);
	QTest::qWait(100);

	const QImage shot = window_->grab().toImage();
	const QString dir = qEnvironmentVariable("KEL_SHOT_DIR");
	ASSERT_FALSE(dir.isEmpty());
	QDir().mkpath(dir);
	ASSERT_TRUE(shot.save(dir + "/main-window.png"));

	// The look, probed: the SET button's blue, and the selected row's fill
	// (0, 88, 208 at half strength over the window's grey 42).
	const qreal ratio = shot.devicePixelRatio();
	auto pixelAt = [&](QWidget *widget, QPoint at) {
		const QPoint p = widget->mapTo(window_.get(), at) * ratio;
		return shot.pixelColor(p);
	};
	const QColor set = pixelAt(vc()->setButton, QPoint(6, vc()->setButton->height() / 2));
	EXPECT_EQ(set, QColor(0, 88, 208));
	auto *table = vc()->tableView;
	const QColor fill = pixelAt(table->viewport(), QPoint(table->viewport()->width() - 12,
								 table->rowViewportPosition(0) + table->rowHeight(0) / 2));
	EXPECT_NEAR(fill.red(), 21, 2);
	EXPECT_NEAR(fill.green(), 65, 2);
	EXPECT_NEAR(fill.blue(), 125, 2);
}

TEST_F(MainWindowTest, SmallestWindowShowsEveryColumnAndTheWholeForm)
{
	// A slot being edited: the form is shown in place of the guide.
	clickRow(0);
	window_->resize(1, 1);
	ASSERT_TRUE(QTest::qWaitFor([&] {
		return window_->size() == window_->minimumSize() && vc()->width() == window_->width();
	}, 10000)) << window_->width() << "x" << window_->height();

	// The table cannot scroll: every column lies inside it, at least as
	// wide as it is made.
	auto *table = vc()->tableView;
	const int columns = table->model()->columnCount();
	ASSERT_EQ(columns, 7);
	for (int column = 0; column < columns; ++column) {
		SCOPED_TRACE(table->model()->headerData(column, Qt::Horizontal).toString().toStdString());
		const int left = table->columnViewportPosition(column);
		EXPECT_GE(left, 0);
		EXPECT_LE(left + table->columnWidth(column), table->viewport()->width());
		EXPECT_GE(table->columnWidth(column), SlotTableModel::columnWidth(column));
	}

	// Every label, field and button of the view is inside it, and no
	// narrower than it needs to be.
	for (QWidget *child : vc()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
		if (!child->isVisible() || child == table)
			continue;
		SCOPED_TRACE(child->objectName().toStdString() + " " + child->metaObject()->className());
		EXPECT_TRUE(vc()->rect().contains(child->geometry()));
		EXPECT_GE(child->width(), child->minimumSizeHint().width());
	}
}

TEST_F(MainWindowTest, EmptyFieldsShowNoText)
{
	// An empty field shows nothing above its bottom edge line: not a grey
	// sample address or port that reads as a value.
	auto looksEmpty = [this](QLineEdit *field) {
		const QImage shot = window_->grab().toImage();
		const qreal ratio = shot.devicePixelRatio();
		const QPoint origin = field->mapTo(window_.get(), QPoint(0, 0));
		const QColor background = shot.pixelColor(origin * ratio);
		for (int y = 0; y < field->height() - 2; ++y) {
			for (int x = 0; x < field->width(); ++x) {
				if (shot.pixelColor((origin + QPoint(x, y)) * ratio) != background)
					return ::testing::AssertionFailure() << "drawn at " << x << "," << y;
			}
		}
		return ::testing::AssertionSuccess();
	};
	ViewController *const v = vc();
	const QList<QLineEdit *> fields = { v->IPAddressField, v->HTTPField, v->RTSPField, v->UserField,
					    v->DummyPassField };

	// Every field of a slot being edited emptied by the keyboard.
	clickRow(0);
	QTest::mouseClick(v->ManualSwitch, Qt::LeftButton, {}, QPoint(4, v->ManualSwitch->height() / 2));
	for (QLineEdit *field : fields) {
		if (field == v->DummyPassField)
			continue;
		QTest::mouseClick(field, Qt::LeftButton);
		QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
		QTest::keyClick(field, Qt::Key_Backspace);
		ASSERT_EQ(field->text(), "") << field->objectName().toStdString();
	}
	// No insertion point in the picture.
	v->tableView->setFocus();
	for (QLineEdit *field : fields)
		EXPECT_TRUE(looksEmpty(field)) << field->objectName().toStdString();

	// The form switched off: the fields left empty still look empty.
	auto *table = v->tableView;
	QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(40, table->viewport()->height() - 2));
	ASSERT_FALSE(v->IPAddressField->isEnabled());
	for (QLineEdit *field : fields) {
		if (field->text().isEmpty()) {
			EXPECT_TRUE(looksEmpty(field)) << "off: " << field->objectName().toStdString();
		}
	}
}

TEST_F(MainWindowTest, SilentCamerasKeepTheWindowAnswering)
{
	std::vector<std::unique_ptr<StandinCamera>> cameras;
	for (int index = 0; index < 5; ++index) {
		cameras.push_back(std::make_unique<StandinCamera>("tolvek", QStringList{ "--mode", "system=silent" }));
		CameraDataPtr record = slot(index);
		record->setIPAddress("127.0.0.1");
		record->setHTTPPort(cameras.back()->portText());
		record->setIsConfirmed(0);
	}
	QSignalSpy updated(vc(), &ViewController::slotStatusUpdated);
	vc()->RefreshAllStatus();

	// While all five cameras keep silent, the window takes a click and a
	// key at once.
	clickRow(3);
	EXPECT_EQ(vc()->selectedRow, 3);
	EXPECT_EQ(vc()->IPAddressField->text(), "127.0.0.1");
	type(vc()->UserField, "viewer");
	EXPECT_EQ(document_->EditData()->User(), "viewer");
	EXPECT_EQ(updated.count(), 0);

	// Each silent camera ends as a failed connection once it goes away.
	cameras.clear();
	ASSERT_TRUE(QTest::qWaitFor([&] { return updated.count() == 5; }, 60000));
	for (int row = 0; row < 5; ++row)
		EXPECT_EQ(cell(row, ColStatus), GetErrorMessage(CGI_ERRCODE::ConnectionFailed, false)) << row;
}

TEST_F(MainWindowTest, AWindowClosedDuringAnInquiryIgnoresItsLateAnswer)
{
	StandinCamera camera("tolvek", QStringList{ "--delay", "system=300" });
	CameraDataPtr record = slot(0);
	record->setIPAddress("127.0.0.1");
	record->setHTTPPort(camera.portText());
	record->setIsConfirmed(0);
	vc()->RefreshAllStatus();

	// The window goes while the camera is still answering; the answer that
	// comes later finds nobody to show it to, and the program goes on.
	close();
	QTest::qWait(1500);
	QCoreApplication::processEvents();
	open();
	EXPECT_EQ(cell(0, ColAddress), "Unregistered");
}

TEST_F(MainWindowTest, PollingRunsWhileTheWindowIsShown)
{
	vc()->setStatusInterval(std::chrono::milliseconds(100));
	QSignalSpy cycles(vc(), &ViewController::statusRefreshStarted);
	window_->hide();
	window_->show();
	ASSERT_TRUE(QTest::qWaitFor([&] { return cycles.count() >= 3; }, 30000));

	window_->hide();
	QTest::qWait(50);
	const int seen = int(cycles.count());
	QTest::qWait(400);
	EXPECT_EQ(cycles.count(), seen);
}
