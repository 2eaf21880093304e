/*
 * Sets up each main-window test on a fresh temporary home folder, with alerts captured by an
 * AlertRecorder and every opened address appended to urls_, then builds the delegate, document and
 * window. It waits until the window is exposed and its first status cycle has started. open and
 * close can be called again inside a test to rebuild the window over the same folder; close
 * destroys the window, document and delegate in the reverse of their creation order. The helpers
 * click, type and press Set the way a user would, and read back table cells, slot records and
 * counter files.
 */
#pragma once

// The main window as the tests open it: its own settings folder, alerts
// answered from a queue, addresses recorded instead of opened.

#include "ShellTestSupport.h"

#include <parvolo/camera/CgiErrorCode.h>
#include <parvolo/controls/Theme.h>
#include <parvolo/desktop/UrlOpener.h>
#include <parvolo/shell/AppDelegate.h>
#include <parvolo/shell/MainWindow.h>
#include <parvolo/shell/ViewController.h>
#include <parvolo/storage/DataUrl.h>
#include <parvolo/storage/Document.h>

#include <kel/platform/Paths.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>


// Only the columns the tests read by name; columns 3 and 4 are addressed by number where needed.
enum Column { ColNo = 0, ColName = 1, ColAddress = 2, ColStatus = 5, ColAudio = 6 };

// The text the password placeholder field shows while the slot holds a stored password.
inline const QString kMask = QStringLiteral("\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF");

class MainWindowTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Tests close the main window; the test program goes on.
		QApplication::setQuitOnLastWindowClosed(false);
		// The counter gives each test in the process a folder name of its own, and
		// removeRecursively clears whatever a previous run left under the same name.
		static int counter = 0;
		home_ = QString::fromStdString(kel::platform::tempPath("home-" + std::to_string(++counter)));
		QDir(home_).removeRecursively();
		QDir().mkpath(home_);
		qputenv("KEL_TEST_HOME", home_.toUtf8());
		qunsetenv("KEL_WEBCAM_RTSP_STATUS");
		alerts_.install();
		// The handler captures this, so TearDown clears it before the fixture goes away.
		parvolo::desktop::setUrlHandler([this](const QUrl &url) { urls_ << url; });
		open();
	}

	void TearDown() override
	{
		close();
		AlertRecorder::uninstall();
		parvolo::desktop::setUrlHandler({});
	}

	void open()
	{
		delegate_ = std::make_unique<AppDelegate>();
		document_ = std::make_unique<Document>();
		window_ = std::make_unique<MainWindow>(delegate_.get());
		vc()->setStatusInterval(std::chrono::hours(1));
		vc()->setRepresentedObject(document_.get());
		document_->makeWindowControllers(vc());
		// The spy exists before show() so that a cycle started during showing is counted, which is
		// why the count is checked before waiting.
		QSignalSpy firstCycle(vc(), &ViewController::statusRefreshStarted);
		window_->show();
		window_->activateWindow();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
		// The cycle the polling posts on showing has run before a test
		// puts cameras into the slots.
		ASSERT_TRUE(firstCycle.count() > 0 || firstCycle.wait(30000));
	}

	void close()
	{
		window_.reset();
		document_.reset();
		delegate_.reset();
	}

	ViewController *vc() const { return window_->contentViewController(); }
	QString folder() const { return DataUrl::shared().GetMyDataUrl(); }
	// The slot number here is one-based, unlike slot(), so callers pass row + 1.
	QString counter(int slot) const { return QString::fromUtf8(readFile(folder() + QStringLiteral("/ZULState%1_set").arg(slot))); }
	QString cell(int row, int column) const { return vc()->tableView->model()->index(row, column).data().toString(); }
	CameraDataPtr slot(int index) const { return document_->Data_1().at(index); }

	void clickRow(int row)
	{
		auto *table = vc()->tableView;
		const QPoint at(40, table->rowViewportPosition(row) + table->rowHeight(row) / 2);
		QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
	}

	// Replaces the field's text by typing, as a user would.
	void type(QLineEdit *field, const QString &text)
	{
		field->setFocus();
		field->selectAll();
		// Backspace removes the selected text, so typing an empty string leaves the field empty.
		QTest::keyClick(field, Qt::Key_Backspace);
		QTest::keyClicks(field, text);
	}

	void typePassword(const QString &password)
	{
		// The click on the placeholder brings up the real entry, and the keys go straight to it.
		QTest::mouseClick(vc()->DummyPassField, Qt::LeftButton);
		QTest::keyClicks(vc()->PassField, password);
	}

	void fillForm(const QString &address, const QString &port, const QString &user, const QString &password)
	{
		type(vc()->IPAddressField, address);
		type(vc()->HTTPField, port);
		type(vc()->UserField, user);
		typePassword(password);
	}

	// Presses Set and waits for the run to end.
	bool set()
	{
		QSignalSpy finished(vc(), &ViewController::registrationFinished);
		QTest::mouseClick(vc()->setButton, Qt::LeftButton);
		// The run may end within the click itself, for example on a validation alert, so a signal
		// already counted is accepted before waiting.
		return finished.count() > 0 || finished.wait(60000);
	}

	bool registerCamera(int row, const StandinCamera &camera, const QString &user, const QString &password)
	{
		clickRow(row);
		fillForm(QStringLiteral("127.0.0.1"), camera.portText(), user, password);
		return set();
	}

	QString home_;
	AlertRecorder alerts_;
	QList<QUrl> urls_;
	std::unique_ptr<AppDelegate> delegate_;
	std::unique_ptr<Document> document_;
	std::unique_ptr<MainWindow> window_;
};

