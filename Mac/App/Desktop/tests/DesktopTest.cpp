/*
 * Google Test cases for the desktop helpers, run under one QApplication that a global test
 * environment creates before the tests and deletes after them. Alerts are checked through an
 * installed handler and by answering real modal boxes from a timer. The process list is checked
 * against a child process and an announced identity. The power-off notifier is checked with a
 * raised SIGTERM and with a fake login manager on the session bus. The table and the field are
 * checked with simulated clicks and keys in shown windows.
 */
#include <parvolo/desktop/Alert.h>
#include <parvolo/desktop/FieldEditing.h>
#include <parvolo/desktop/PowerOffNotifier.h>
#include <parvolo/desktop/RunningApplications.h>
#include <parvolo/desktop/SelectionTableView.h>
#include <parvolo/desktop/UrlOpener.h>

#include <kel/platform/ProcessLauncher.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <csignal>
#include <unistd.h>

using namespace parvolo::desktop;

namespace {

class QtEnvironment : public ::testing::Environment
{
public:
	void SetUp() override
	{
		// Static storage, because QApplication keeps references to argc and argv for as long as it
		// lives.
		static int argc = 1;
		static char name[] = "parvolo_desktop_tests";
		static char *argv[] = { name, nullptr };
		app_ = new QApplication(argc, argv);
	}
	void TearDown() override { delete app_; }

private:
	QApplication *app_ = nullptr;
};

// Registering during static initialisation makes Google Test run SetUp before any test.
const auto *gQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Answers the next modal message box by pressing the button with the given
// text, and records what the box showed.
struct BoxSeen {
	QString text;
	QMessageBox::Icon icon = QMessageBox::NoIcon;
	QStringList buttons;
};

void answerNextBox(const QString &button, BoxSeen *seen)
{
	// showAlert blocks inside exec(), so the answer comes from a timer. It runs in the nested
	// event loop every 10 ms until a modal QMessageBox is active, then stops and deletes itself;
	// the timer has no parent.
	auto *timer = new QTimer;
	timer->setInterval(10);
	QObject::connect(timer, &QTimer::timeout, [timer, button, seen]() {
		auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
		if (!box)
			return;
		timer->stop();
		timer->deleteLater();
		seen->text = box->text();
		seen->icon = box->icon();
		// All button texts are recorded before any button is clicked, since the click closes the
		// box.
		for (QAbstractButton *b : box->buttons())
			seen->buttons << b->text();
		for (QAbstractButton *b : box->buttons())
			if (b->text() == button)
				b->click();
	});
	timer->start();
}

} // namespace

TEST(Alert, MessageBoxShowsStyleAndButtonsAndReportsTheAnswer)
{
	struct Case {
		int style;
		AlertButtons buttons;
		QString press;
		QMessageBox::Icon icon;
		QStringList expectedButtons;
		bool answer;
	};
	// Style 0 shows the warning icon, and pressing Cancel answers false. Ok-only alerts show one
	// button and answer true.
	const Case cases[] = {
		{ 0, AlertButtons::OkCancel, "OK", QMessageBox::Warning, { "OK", "Cancel" }, true },
		{ 0, AlertButtons::OkCancel, "Cancel", QMessageBox::Warning, { "OK", "Cancel" }, false },
		{ 1, AlertButtons::Ok, "OK", QMessageBox::Information, { "OK" }, true },
		{ 2, AlertButtons::Ok, "OK", QMessageBox::Critical, { "OK" }, true },
	};
	for (const Case &c : cases) {
		BoxSeen seen;
		// Armed before showAlert, because showAlert does not return until the box is answered.
		answerNextBox(c.press, &seen);
		const bool answer = showAlert(nullptr, QStringLiteral("Do you want to delete this camera?"), c.style, c.buttons);
		EXPECT_EQ(answer, c.answer) << c.style;
		EXPECT_EQ(seen.text, QStringLiteral("Do you want to delete this camera?"));
		EXPECT_EQ(seen.icon, c.icon);
		EXPECT_EQ(seen.buttons, c.expectedButtons);
	}
}

TEST(Alert, HandlerAnswersInsteadOfTheBox)
{
	std::vector<AlertRequest> seen;
	setAlertHandler([&](const AlertRequest &request) {
		seen.push_back(request);
		return false;
	});
	// The buttons argument is left out; the recorded request shows that it defaults to
	// AlertButtons::Ok.
	EXPECT_FALSE(showAlert(nullptr, "It's already running.", 2));
	// The handler is cleared before the assertions, so a failing ASSERT cannot leave it installed
	// for later tests.
	setAlertHandler({});
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_EQ(seen[0].message, "It's already running.");
	EXPECT_EQ(seen[0].style, 2);
	EXPECT_EQ(seen[0].buttons, AlertButtons::Ok);
}

TEST(UrlOpener, HandlerReceivesTheAddress)
{
	QList<QUrl> opened;
	setUrlHandler([&](const QUrl &url) { opened << url; });
	openUrl(QUrl("http://192.168.0.10:8080"));
	setUrlHandler({});
	ASSERT_EQ(opened.size(), 1);
	EXPECT_EQ(opened[0].toString(), "http://192.168.0.10:8080");
}

TEST(RunningApplications, ListsOwnProcessesWithAnnouncedIdentities)
{
	// A sleeping child is a process of the same user that announces nothing.
	auto sleeper = kel::platform::ChildProcess::launch("/bin/sleep", { "5" });
	ASSERT_TRUE(sleeper);

	auto find = [](const std::vector<RunningApplication> &list, pid_t pid) -> const RunningApplication * {
		for (const auto &entry : list)
			if (entry.pid == pid)
				return &entry;
		return nullptr;
	};

	std::optional<QString> own = ownExecutable();
	ASSERT_TRUE(own);
	{
		ApplicationIdentity identity("kel.zemi.Parvolo");
		ASSERT_EQ(identity.identity(), std::optional<QString>("kel.zemi.Parvolo"));
		const auto list = runningApplications();
		const RunningApplication *self = find(list, getpid());
		ASSERT_NE(self, nullptr);
		// This process appears with the identity it just announced and with the executable that
		// ownExecutable() reports.
		EXPECT_EQ(self->identity, std::optional<QString>("kel.zemi.Parvolo"));
		EXPECT_EQ(self->executable, own);

		const RunningApplication *child = find(list, sleeper->pid());
		ASSERT_NE(child, nullptr);
		// The child has no identity and a different executable, one ending in /sleep.
		EXPECT_FALSE(child->identity);
		ASSERT_TRUE(child->executable);
		EXPECT_TRUE(child->executable->endsWith("/sleep"));
		EXPECT_NE(child->executable, own);
	}
	// The announcement ends with its owner.
	const auto after = runningApplications();
	const RunningApplication *self = find(after, getpid());
	ASSERT_NE(self, nullptr);
	// Leaving the block destroyed ApplicationIdentity, which removed the file, so this process now
	// has no identity.
	EXPECT_FALSE(self->identity);

	// The child is killed and reaped so that it does not outlive the test.
	sleeper->signal(SIGKILL);
	sleeper->waitFor(std::chrono::seconds(5));
}

TEST(PowerOffNotifier, TerminateSignalIsTheNotice)
{
	// A connection named by an empty string is not connected, so the login manager is not watched
	// and only SIGTERM can give the notice.
	PowerOffNotifier notifier(nullptr, QDBusConnection(QString()));
	EXPECT_FALSE(notifier.watchesLoginManager());
	QSignalSpy spy(&notifier, &PowerOffNotifier::willPowerOff);
	::raise(SIGTERM);
	// The handler writes to the pipe at once, but the socket notifier fires only while an event
	// loop runs, which spy.wait provides.
	EXPECT_TRUE(spy.wait(30000));
	EXPECT_EQ(spy.count(), 1);
}

TEST(PowerOffNotifier, LoginManagerPrepareForShutdownIsTheNotice)
{
	// The session bus stands in for the system bus: a second connection
	// takes the login manager's name and sends its signal.
	QDBusConnection bus = QDBusConnection::sessionBus();
	if (!bus.isConnected())
		GTEST_SKIP() << "no session bus";
	// A second, named connection is a separate bus client that owns org.freedesktop.login1 and
	// sends the signal from that name.
	QDBusConnection manager = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "login-manager");
	ASSERT_TRUE(manager.registerService("org.freedesktop.login1"));

	PowerOffNotifier notifier(nullptr, bus);
	ASSERT_TRUE(notifier.watchesLoginManager());
	QSignalSpy spy(&notifier, &PowerOffNotifier::willPowerOff);

	auto send = [&](bool starting) {
		QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/login1",
								 "org.freedesktop.login1.Manager",
								 "PrepareForShutdown");
		signal << starting;
		manager.send(signal);
	};
	send(false);
	// PrepareForShutdown(false) must not give a notice, so this 300 ms wait is expected to time
	// out.
	EXPECT_FALSE(spy.wait(300));
	send(true);
	EXPECT_TRUE(spy.wait(30000));
	EXPECT_EQ(spy.count(), 1);

	// Releases the name and closes the second connection so that other tests start without them.
	manager.unregisterService("org.freedesktop.login1");
	QDBusConnection::disconnectFromBus("login-manager");
}

namespace {

struct RecordingDelegate : TableSelectionDelegate {
	QList<int> asked;
	int refuse = -1;
	bool commandSelectsAlone = false;
	bool selectionShouldChange(SelectionTableView *table) override
	{
		// Acts like a delegate that handles Control-clicks itself: it selects the clicked row
		// directly and refuses the table's own change, so shouldSelectRow is never reached.
		if (SelectionTableView::commandHeld(QApplication::keyboardModifiers()) && commandSelectsAlone) {
			table->selectRowAlone(table->clickedRow());
			return false;
		}
		return true;
	}
	bool shouldSelectRow(SelectionTableView *, int row) override
	{
		// asked records every row offered, which lets the test see when shouldSelectRow was
		// skipped.
		asked << row;
		return row != refuse;
	}
};

// Receives the keys the table ignores, which shows that they reach the parent.
struct KeyCatcher : QWidget {
	QList<int> keys;
	void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

} // namespace

TEST(SelectionTableView, ClicksKeysAndMenuFollowTheKitsRules)
{
	KeyCatcher parent;
	auto *layout = new QVBoxLayout(&parent);
	auto *table = new SelectionTableView;
	layout->addWidget(table);
	QStandardItemModel model(5, 2);
	table->setModel(&model);
	RecordingDelegate delegate;
	table->setSelectionDelegate(&delegate);
	parent.resize(400, 400);
	parent.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

	QSignalSpy actions(table, &SelectionTableView::action);
	// A point 5 pixels below the top of the given row, in viewport coordinates.
	auto rowPoint = [&](int row) { return QPoint(20, table->rowViewportPosition(row) + 5); };

	QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowPoint(2));
	EXPECT_EQ(table->selectedRow(), 2);
	EXPECT_EQ(table->clickedRow(), 2);
	EXPECT_EQ(delegate.asked, QList<int>{ 2 });
	EXPECT_EQ(actions.count(), 1);

	// A refused row keeps the selection; the action is sent all the same.
	delegate.refuse = 4;
	QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowPoint(4));
	// Row 4 is refused, so row 2 stays selected.
	EXPECT_EQ(table->selectedRow(), 2);
	EXPECT_EQ(actions.count(), 2);

	// Command-click: the delegate decides alone.
	delegate.commandSelectsAlone = true;
	QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(1));
	EXPECT_EQ(table->selectedRow(), 1);
	// asked still holds only 2 and 4, because the Control-click path never reached
	// shouldSelectRow.
	EXPECT_EQ(delegate.asked.size(), 2);

	// Below the last row: the selection goes away.
	QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(20, table->viewport()->height() - 3));
	// The point 3 pixels above the viewport's bottom is assumed to lie below the five rows, so
	// rowAt gives -1 and the selection is cleared; this fourth click brings the count to 4.
	EXPECT_EQ(table->selectedRow(), -1);
	EXPECT_EQ(table->clickedRow(), -1);
	EXPECT_EQ(actions.count(), 4);

	// Arrows move the selection and send the action without a clicked row.
	table->setFocus();
	// With nothing selected, Down picks row 0 and the next Down moves to row 1; each key sends
	// action(), bringing the count to 6.
	QTest::keyClick(table, Qt::Key_Down);
	EXPECT_EQ(table->selectedRow(), 0);
	QTest::keyClick(table, Qt::Key_Down);
	EXPECT_EQ(table->selectedRow(), 1);
	EXPECT_EQ(table->clickedRow(), -1);
	EXPECT_EQ(actions.count(), 6);

	// Other keys go on to the parent.
	QTest::keyClick(table, Qt::Key_Space);
	QTest::keyClick(table, Qt::Key_Left);
	// The table ignores Space and Left, so the parent's keyPressEvent records them.
	EXPECT_EQ(parent.keys, (QList<int>{ Qt::Key_Space, Qt::Key_Left }));

	// Double click.
	QSignalSpy doubles(table, &SelectionTableView::doubleAction);
	QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowPoint(3));
	// The single click first selects row 3. The double click's second press arrives as
	// mouseDoubleClickEvent, which emits doubleAction once and records row 3.
	QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rowPoint(3));
	EXPECT_EQ(doubles.count(), 1);
	EXPECT_EQ(table->clickedRow(), 3);

	// Right click: the clicked row is known when the menu opens; the
	// selection is left to the menu's owner.
	QMenu menu;
	menu.addAction("Delete");
	table->setRowMenu(&menu);
	int rowWhenOpened = -2;
	QObject::connect(&menu, &QMenu::aboutToShow, [&]() {
		rowWhenOpened = table->clickedRow();
		// Closing the menu from the event loop ends exec(), which would otherwise block the test.
		QTimer::singleShot(0, &menu, &QMenu::close);
	});
	const QPoint at = rowPoint(4);
	QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
	QApplication::sendEvent(table->viewport(), &event);
	EXPECT_EQ(rowWhenOpened, 4);
	// The right click left row 3 selected instead of selecting row 4.
	EXPECT_EQ(table->selectedRow(), 3);
}

TEST(FieldEditing, BeginsOnTheFirstChangeOfEachSession)
{
	QWidget window;
	auto *layout = new QVBoxLayout(&window);
	auto *first = new QLineEdit;
	auto *second = new QLineEdit;
	layout->addWidget(first);
	layout->addWidget(second);
	FieldEditing editing;
	editing.watch(first);
	QSignalSpy begins(&editing, &FieldEditing::didBeginEditing);
	QSignalSpy changes(&editing, &FieldEditing::textDidChange);
	QSignalSpy tabs(&editing, &FieldEditing::tabCommand);
	window.show();
	window.activateWindow();
	ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

	first->setFocus();
	// Text set by the program emits no textEdited, so neither signal fires.
	first->setText("set by the program");
	EXPECT_EQ(begins.count(), 0);
	EXPECT_EQ(changes.count(), 0);

	QTest::keyClicks(first, "ab");
	EXPECT_EQ(begins.count(), 1);
	// Two typed characters give one beginning and two changes.
	EXPECT_EQ(changes.count(), 2);
	EXPECT_TRUE(editing.isEditing(first));

	// Tab emits tabCommand, and because the filter returns false the focus still moves to the
	// second field, which ends the first field's session.
	QTest::keyClick(first, Qt::Key_Tab);
	EXPECT_EQ(tabs.count(), 1);
	EXPECT_TRUE(second->hasFocus());
	EXPECT_FALSE(editing.isEditing(first));

	first->setFocus();
	QTest::keyClicks(first, "c");
	// The first change after the field regains the focus starts a new session.
	EXPECT_EQ(begins.count(), 2);
	EXPECT_EQ(changes.count(), 3);
}
