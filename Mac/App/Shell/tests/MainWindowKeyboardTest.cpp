// The main window driven from the keyboard: every key goes to the widget
// that holds the focus at that moment, as a real keyboard's keys do.

#include "MainWindowFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

QWidget *focus()
{
	return QApplication::focusWidget();
}

// Focus checks compare these names, so a failure reads as two widget names instead of two
// addresses; unnamed widgets fall back to their class name.
std::string nameOf(const QWidget *widget)
{
	if (!widget)
		return "nothing";
	if (widget->objectName().isEmpty())
		return widget->metaObject()->className();
	return widget->objectName().toStdString();
}

// A failed ASSERT here only returns from press, so the key is not sent and the calling test goes
// on with the failure recorded.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
	QWidget *target = focus();
	ASSERT_NE(target, nullptr) << "no focus for key " << key;
	QTest::keyClick(target, key, modifiers);
}

// One character at a time, each to whatever holds the focus then.
void typeKeys(const QString &text)
{
	// The focus widget is read again for each character, so a character that moves the focus sends
	// the rest of the text to the new widget.
	for (const QChar c : text) {
		QWidget *target = focus();
		ASSERT_NE(target, nullptr) << "no focus for " << QString(c).toStdString();
		QTest::keyClick(target, c.toLatin1());
	}
}

// One step of a user at the window: a click on a widget, a text typed, or
// a key pressed, after which the focus may have to be on a given widget.
struct Step {
	// run() acts on the first member that is set: click if non-null, otherwise text if non-empty,
	// otherwise the key. then is null when the focus after the key is not checked.
	QWidget *click = nullptr;
	QString text;
	Qt::Key key = Qt::Key_unknown;
	Qt::KeyboardModifiers modifiers = {};
	QWidget *then = nullptr;
};

Step click(QWidget *widget)
{
	return Step{ widget, {}, Qt::Key_unknown, {}, nullptr };
}

Step keys(const QString &text)
{
	return Step{ nullptr, text, Qt::Key_unknown, {}, nullptr };
}

// Only key steps can carry a then target; clicks and typed text never check the focus.
Step key(Qt::Key key, QWidget *then, Qt::KeyboardModifiers modifiers = {})
{
	return Step{ nullptr, {}, key, modifiers, then };
}

void run(const std::vector<Step> &steps)
{
	for (const Step &step : steps) {
		if (step.click) {
			QTest::mouseClick(step.click, Qt::LeftButton);
		} else if (!step.text.isEmpty()) {
			typeKeys(step.text);
		} else {
			// The focus before the key is kept only for the failure message.
			const std::string before = nameOf(focus());
			press(step.key, step.modifiers);
			if (step.then) {
				EXPECT_EQ(nameOf(focus()), nameOf(step.then))
					<< "key " << step.key << " from " << before;
			}
		}
	}
}

} // namespace

// Keys go to the focus widget, which only an active window has.
class MainWindowKeyboardTest : public MainWindowTest
{
protected:
	void SetUp() override
	{
		MainWindowTest::SetUp();
		// An exposed window may still not be active, and without activation no widget holds the
		// focus for press() and typeKeys().
		ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
	}
};

TEST_F(MainWindowKeyboardTest, KeyboardFillsTheFormWhereTheFocusShows)
{
	StandinCamera clicked("tolvek");
	// Its second stream is one the application can take.
	StandinCamera tabbed("tolvek", { "--set", "camera.ImageCodec2=h264" });
	const QString password = QStringLiteral("Tolvek:pw 1");
	ViewController *const v = vc();
	struct Case {
		const char *name;
		int row;
		QString port;
		std::vector<Step> steps;
		int64_t codec;
		QString rtspPort;
	};
	const Case cases[] = {
		{ "fields clicked, Tab out of User", 0, clicked.portText(), {
			click(v->IPAddressField), keys("127.0.0.1"),
			click(v->HTTPField), key(Qt::Key_A, v->HTTPField, Qt::ControlModifier), keys(clicked.portText()),
			click(v->UserField), keys("admin"),
			key(Qt::Key_Tab, v->PassField), keys(password),
			click(v->setButton),
		}, 1, "554" },
		{ "Tab alone, SET from the keyboard", 1, tabbed.portText(), {
			click(v->IPAddressField), keys("127.0.0.1"),
			key(Qt::Key_Tab, v->HTTPField), keys(tabbed.portText()),
			key(Qt::Key_Tab, v->ManualSwitch),	// past the RTSP port field, still off
			key(Qt::Key_Space, v->ManualSwitch), key(Qt::Key_Backtab, v->RTSPField), keys("8554"),
			key(Qt::Key_Tab, v->ManualSwitch),
			key(Qt::Key_Tab, v->UserField), keys("admin"),
			key(Qt::Key_Tab, v->PassField), keys(password),
			key(Qt::Key_Tab, v->CodecBox), key(Qt::Key_Down, v->CodecBox),
			key(Qt::Key_Tab, v->searchButton), key(Qt::Key_Tab, v->controlButton),
			key(Qt::Key_Tab, v->clearButton), key(Qt::Key_Tab, v->cancelButton),
			key(Qt::Key_Tab, v->setButton), key(Qt::Key_Space, nullptr),
		}, 2, "8554" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		alerts_.seen.clear();
		clickRow(c.row);
		QSignalSpy finished(v, &ViewController::registrationFinished);
		run(c.steps);
		// Waiting for either the end of a run or a busy run tells whether SET was pressed at all;
		// a case that never pressed it is reported and the next case runs.
		if (!QTest::qWaitFor([&] { return finished.count() > 0 || v->isRegistering(); }, 10000)) {
			ADD_FAILURE() << "SET was not pressed";
			continue;
		}
		ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));

		EXPECT_TRUE(alerts_.seen.isEmpty()) << alerts_.messages().join('|').toStdString();
		const CameraDataPtr stored = slot(c.row);
		EXPECT_EQ(stored->IPAddress(), "127.0.0.1");
		EXPECT_EQ(stored->HTTPPort(), c.port);
		EXPECT_EQ(stored->User(), "admin");
		EXPECT_EQ(stored->Pasword(), password);
		EXPECT_EQ(stored->CodecNo(), c.codec);
		EXPECT_EQ(stored->RTSPPort(), c.rtspPort);
		// 0 is what a connected registration stores, as the outcomes test shows for the connected
		// case.
		EXPECT_EQ(stored->IsConfirmed(), 0);
	}
}

TEST_F(MainWindowKeyboardTest, TabWalksTheFormAsItIsLaidOutAndBackTabWalksItBack)
{
	CameraDataPtr stored = slot(2);
	stored->setIPAddress("127.1.2.3");
	stored->setHTTPPort("8080");
	// IsManual 1 makes the RTSP field enabled, so it takes its place in the Tab order below.
	stored->setIsManual(1);
	stored->setUser("viewer");
	stored->setPasword("secret");
	clickRow(2);
	ASSERT_EQ(nameOf(focus()), "tableView");

	// Every control on: the RTSP port is manual, and Tab out of the user
	// field turns Cancel on because the slot holds a password.
	ViewController *const v = vc();
	// The list starts and ends with the table: Tab from SET wraps back to it. With 14 entries, the
	// first loop presses Tab 13 times (i = 1 to 13) and the second presses back-Tab 13 times (i =
	// 12 down to 0).
	const QList<QWidget *> order = { v->tableView, v->IPAddressField, v->HTTPField, v->RTSPField,
					 v->ManualSwitch, v->UserField, v->PassField, v->CodecBox,
					 v->searchButton, v->controlButton, v->clearButton, v->cancelButton,
					 v->setButton, v->tableView };
	for (qsizetype i = 1; i < order.size(); ++i) {
		press(Qt::Key_Tab);
		EXPECT_EQ(nameOf(focus()), nameOf(order[i])) << "Tab " << i;
	}
	for (qsizetype i = order.size() - 2; i >= 0; --i) {
		press(Qt::Key_Backtab);
		EXPECT_EQ(nameOf(focus()), nameOf(order[i])) << "back-Tab to " << i;
	}
	// Walking changed nothing: the password entry, opened on the way and
	// left untouched, is the stored password's mask again.
	EXPECT_EQ(vc()->selectedRow, 2);
	EXPECT_EQ(document_->EditData()->IPAddress(), "127.1.2.3");
	EXPECT_EQ(document_->EditData()->User(), "viewer");
	EXPECT_EQ(vc()->CodecBox->currentIndex(), 0);
	EXPECT_TRUE(vc()->DummyPassField->isVisible());
	EXPECT_FALSE(vc()->PassField->isVisible());
	EXPECT_EQ(vc()->DummyPassField->text(), kMask);
	EXPECT_EQ(vc()->PassField->text(), "secret");
}

TEST_F(MainWindowKeyboardTest, EveryWayIntoThePasswordPlaceOpensTheEntryForTyping)
{
	CameraDataPtr stored = slot(1);
	stored->setIPAddress("127.1.2.3");
	stored->setUser("viewer");
	stored->setPasword("secret");
	ViewController *const v = vc();

	struct Case {
		const char *name;
		std::function<void()> arrive;
		// In every case typing afterwards opens the entry, so only the state before the first key
		// differs.
		bool opens;	// false: the mask keeps the focus until a key comes
	};
	const Case cases[] = {
		{ "Tab out of the user field", [&] {
			QTest::mouseClick(v->UserField, Qt::LeftButton);
			press(Qt::Key_Tab);
		}, true },
		{ "back-Tab from the stream box", [&] {
			v->CodecBox->setFocus(Qt::OtherFocusReason);
			press(Qt::Key_Backtab);
		}, true },
		{ "the program gives the mask the focus", [&] { v->DummyPassField->setFocus(); }, true },
		{ "the field before it is switched off", [&] {
			QTest::mouseClick(v->UserField, Qt::LeftButton);
			// Switching off the widget that holds the focus makes Qt move the focus on to the next
			// one, the placeholder, without a Tab key.
			v->UserField->setEnabled(false);
		}, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		clickRow(1);
		// Each case starts from a freshly selected slot: the mask shown and Cancel still off.
		ASSERT_EQ(v->DummyPassField->text(), kMask);
		ASSERT_FALSE(v->cancelButton->isEnabled());
		c.arrive();
		if (c.opens) {
			EXPECT_EQ(nameOf(focus()), "PassField");
			EXPECT_TRUE(v->PassField->isVisible());
			EXPECT_FALSE(v->DummyPassField->isVisible());
			EXPECT_EQ(v->PassField->text(), "");
			EXPECT_TRUE(v->cancelButton->isEnabled());
		} else {
			EXPECT_EQ(nameOf(focus()), "DummyPassField");
			EXPECT_EQ(v->DummyPassField->text(), kMask);
			EXPECT_EQ(v->PassField->text(), "secret");
		}
		typeKeys("new pw");
		EXPECT_EQ(nameOf(focus()), "PassField");
		EXPECT_TRUE(v->PassField->isVisible());
		EXPECT_EQ(v->PassField->text(), "new pw");
		EXPECT_EQ(document_->EditData()->Pasword(), "new pw");
	}

	// A Set run switches the form off while the user field has the focus:
	// the focus passes the password's place and the password stays.
	clickRow(1);
	QTest::mouseClick(v->HTTPField, Qt::LeftButton);
	// Ctrl+A selects the port so that the typed text replaces it; "80a" is not a number, so Set
	// ends with the HTTP port alert.
	press(Qt::Key_A, Qt::ControlModifier);
	typeKeys("80a");
	QTest::mouseClick(v->UserField, Qt::LeftButton);
	ASSERT_TRUE(set());
	EXPECT_EQ(alerts_.messages(), QStringList{ "Enter a number between 0 and 65535 for HTTP Port." });
	EXPECT_EQ(v->DummyPassField->text(), kMask);
	EXPECT_EQ(v->PassField->text(), "secret");
}

TEST_F(MainWindowKeyboardTest, PassingThePasswordPlaceKeepsTheStoredPassword)
{
	// Each case's camera takes one password only: an alert or an
	// unconfirmed slot shows that SET sent another one.
	const QString password = QStringLiteral("Tolvek:pw 1");
	ViewController *const v = vc();
	struct Case {
		const char *name;
		QString stored;
		std::vector<Step> steps;
		QString sent;
	};
	const Case cases[] = {
		{ "Tab past the password's place, SET clicked", password, {
			click(v->UserField), key(Qt::Key_Tab, v->PassField), key(Qt::Key_Tab, v->CodecBox),
			click(v->setButton),
		}, password },
		{ "Tab into the password's place, SET clicked without typing", password, {
			click(v->UserField), key(Qt::Key_Tab, v->PassField), click(v->setButton),
		}, password },
		{ "Tab through the password's place and back-Tab through it again", password, {
			click(v->UserField), key(Qt::Key_Tab, v->PassField), key(Qt::Key_Tab, v->CodecBox),
			key(Qt::Key_Backtab, v->PassField), key(Qt::Key_Backtab, v->UserField), click(v->setButton),
		}, password },
		{ "Tab from the address on to SET, pressed by Space", password, {
			click(v->IPAddressField), key(Qt::Key_Tab, v->HTTPField), key(Qt::Key_Tab, v->ManualSwitch),
			key(Qt::Key_Tab, v->UserField), key(Qt::Key_Tab, v->PassField), key(Qt::Key_Tab, v->CodecBox),
			key(Qt::Key_Tab, v->searchButton), key(Qt::Key_Tab, v->controlButton),
			key(Qt::Key_Tab, v->clearButton), key(Qt::Key_Tab, v->cancelButton),
			key(Qt::Key_Tab, v->setButton), key(Qt::Key_Space, nullptr),
		}, password },
		{ "Tab into the password's place, a new one typed", QStringLiteral("old pw"), {
			click(v->UserField), key(Qt::Key_Tab, v->PassField), keys(password), click(v->setButton),
		}, password },
		{ "Tab into the password's place, Backspace, Tab on", password, {
			click(v->UserField), key(Qt::Key_Tab, v->PassField), key(Qt::Key_Backspace, v->PassField),
			key(Qt::Key_Tab, v->CodecBox), click(v->setButton),
		}, QString() },
		{ "a click on the mask, left empty", password, {
			click(v->DummyPassField), click(v->setButton),
		}, QString() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The camera accepts only c.sent, so a wrong password sent by SET shows up as an alert or
		// an unconfirmed slot.
		StandinCamera camera("tolvek", { "--password", c.sent });
		CameraDataPtr stored = slot(0);
		stored->setIPAddress("127.0.0.1");
		stored->setHTTPPort(camera.portText());
		stored->setUser("admin");
		stored->setPasword(c.stored);
		// Slot 0 is reused by every case, so the record is rewritten and IsConfirmed reset before
		// each run.
		stored->setIsConfirmed(0);
		alerts_.seen.clear();
		clickRow(0);
		ASSERT_EQ(v->DummyPassField->text(), kMask);

		QSignalSpy finished(v, &ViewController::registrationFinished);
		run(c.steps);
		ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 60000))
			<< "SET was not pressed, or its run did not end";

		EXPECT_TRUE(alerts_.seen.isEmpty()) << alerts_.messages().join('|').toStdString();
		EXPECT_EQ(slot(0)->Pasword(), c.sent);
		EXPECT_EQ(slot(0)->IsConfirmed(), 0);
		// The placeholder shows the mask only while a password is stored; an empty one leaves it
		// empty.
		EXPECT_EQ(v->DummyPassField->text(), c.sent.isEmpty() ? QString() : kMask);
	}
}

TEST_F(MainWindowKeyboardTest, KeysATextFieldLeavesGoNoFurther)
{
	clickRow(2);
	ViewController *const v = vc();
	QTest::mouseClick(v->IPAddressField, Qt::LeftButton);
	typeKeys("127.0.0.5");
	// The click on the placeholder opens the real entry, which then becomes visible and can be
	// clicked in the loop below.
	QTest::mouseClick(v->DummyPassField, Qt::LeftButton);
	typeKeys("pw");
	QSignalSpy runs(v, &ViewController::registrationFinished);

	// Keys that could move the table's selection, refresh, submit or cancel; inside a field each
	// must leave the focus, selection and both texts as they were.
	const Qt::Key keys[] = { Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_F5,
				 Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape };
	for (QLineEdit *field : { v->IPAddressField, v->PassField }) {
		QTest::mouseClick(field, Qt::LeftButton);
		for (const Qt::Key key : keys) {
			SCOPED_TRACE(field->objectName().toStdString() + ", key " + std::to_string(key));
			press(key);
			EXPECT_EQ(nameOf(focus()), nameOf(field));
			EXPECT_EQ(v->selectedRow, 2);
			EXPECT_EQ(v->IPAddressField->text(), "127.0.0.5");
			EXPECT_EQ(v->PassField->text(), "pw");
		}
	}
	// Lets any queued reaction to the keys run before runs and alerts are counted.
	QCoreApplication::processEvents();
	EXPECT_EQ(runs.count(), 0);
	EXPECT_FALSE(v->isRegistering());
	EXPECT_TRUE(alerts_.seen.isEmpty());

	// Outside the text fields a key still selects the first slot.
	clickRow(2);
	ASSERT_EQ(nameOf(focus()), "tableView");
	// On the table, X reaches the key handling that selects a slot.
	press(Qt::Key_X);
	EXPECT_EQ(v->selectedRow, 0);
}
