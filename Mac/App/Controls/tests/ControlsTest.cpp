/*
 * Widget tests for the dark controls. Each test puts controls in a CustomBackground window, shows
 * it, and either reads pixels from widget grabs or checks signals, focus and scroll positions
 * after simulated clicks, keys and wheel turns. Colours are compared with near(), which allows a
 * difference of two per channel. The tests rely on the QApplication and dark look that the test
 * main sets up before any test. The gallery test only writes a screenshot when its directory
 * variable is set.
 */
#include "parvolo/controls/CustomBackground.h"
#include "parvolo/controls/CustomButton.h"
#include "parvolo/controls/CustomInputField.h"
#include "parvolo/controls/CustomLabel.h"
#include "parvolo/controls/CustomTableView.h"
#include "parvolo/controls/NoScrollScrollView.h"
#include "parvolo/controls/Theme.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Within two steps of 255 per component: blending rounds differently
// between paint engines.
::testing::AssertionResult near(QColor actual, int r, int g, int b)
{
	// Each channel may be off by at most 2: for an expected 97, both 95 and 99 pass, but 100
	// fails.
	if (std::abs(actual.red() - r) <= 2 && std::abs(actual.green() - g) <= 2 &&
	    std::abs(actual.blue() - b) <= 2)
		return ::testing::AssertionSuccess();
	// The message gives both colours, so a failing probe shows how far off it was.
	return ::testing::AssertionFailure()
	       << "pixel (" << actual.red() << "," << actual.green() << "," << actual.blue()
	       << ") is not (" << r << "," << g << "," << b << ")";
}

QImage shot(QWidget &widget)
{
	return widget.grab().toImage();
}

// A dark window to put controls in, as the application does.
std::unique_ptr<CustomBackground> window(int width, int height)
{
	// Returned as the owner; controls created with it as parent are destroyed with it.
	auto w = std::make_unique<CustomBackground>();
	w->resize(width, height);
	return w;
}

} // namespace

TEST(Theme, ColorFrom255ClampsEachComponent)
{
	struct Case {
		int in;
		double out;
	};
	// Out-of-range inputs clamp: 300 and 256 become 1.0 and -5 becomes 0.0, while 51 shows the
	// plain division 51/255 = 0.2.
	for (const Case c : { Case{ 300, 1.0 }, Case{ -5, 0.0 }, Case{ 255, 1.0 }, Case{ 0, 0.0 },
			      Case{ 256, 1.0 }, Case{ 51, 0.2 } }) {
		const QColor color = ColorFrom255(c.in, c.in, c.in, c.in);
		EXPECT_NEAR(color.redF(), c.out, 1e-4) << c.in;
		EXPECT_NEAR(color.greenF(), c.out, 1e-4) << c.in;
		EXPECT_NEAR(color.blueF(), c.out, 1e-4) << c.in;
		EXPECT_NEAR(color.alphaF(), c.out, 1e-4) << c.in;
	}
	// Integer components come back exactly after the trip through floats.
	const QColor mixed = ColorFrom255(0, 88, 208, 255);
	EXPECT_EQ(mixed.red(), 0);
	EXPECT_EQ(mixed.green(), 88);
	EXPECT_EQ(mixed.blue(), 208);
}

TEST(Buttons, SurfacesFollowTheState)
{
	auto w = window(400, 60);
	auto *set = new CustomButton_SET(QStringLiteral("Set"), w.get());
	auto *cancel = new CustomButton_Cancel(QStringLiteral("Cancel"), w.get());
	set->setGeometry(10, 10, 100, 32);
	cancel->setGeometry(120, 10, 100, 32);
	w->show();

	// A probe left of the title, clear of the rounded corners.
	const QPoint probe(8, 16);
	struct Case {
		const char *state;
		bool down;
		bool enabled;
		int set[3];
		int cancel[3];
	};
	// Each state sets the expected surface colour of both buttons at the probe; the loop applies
	// the state to both before grabbing.
	const Case cases[] = {
		{ "enabled", false, true, { 0, 88, 208 }, { 119, 109, 109 } },
		{ "pressed", true, true, { 0, 73, 178 }, { 89, 82, 82 } },
		{ "disabled", false, false, { 0, 45, 89 }, { 76, 72, 72 } },
	};
	for (const Case &c : cases) {
		for (CustomButton_Base *b : { static_cast<CustomButton_Base *>(set),
					      static_cast<CustomButton_Base *>(cancel) }) {
			b->setEnabled(c.enabled);
			b->setDown(c.down);
		}
		const int *s = c.set;
		const int *k = c.cancel;
		EXPECT_TRUE(near(shot(*set).pixelColor(probe), s[0], s[1], s[2])) << c.state;
		EXPECT_TRUE(near(shot(*cancel).pixelColor(probe), k[0], k[1], k[2])) << c.state;
		// Neither shows a border.
		EXPECT_EQ(set->surfaceBorderWidth(), 0.0);
	}
}

TEST(Buttons, DefaultBorderKeepsItsLastColourWhilePressed)
{
	auto w = window(200, 60);
	auto *button = new CustomButton_Default(QStringLiteral("Search"), w.get());
	button->setGeometry(10, 10, 120, 32);
	w->show();

	// x 0 lies on the border ring; x 8 is inside it, on the surface.
	const QPoint border(0, 16);
	const QPoint surface(8, 16);
	QImage image = shot(*button);
	EXPECT_TRUE(near(image.pixelColor(border), 179, 179, 179));
	EXPECT_TRUE(near(image.pixelColor(surface), 42, 42, 42));
	EXPECT_EQ(button->surfaceBorderWidth(), 2.0);

	button->setDown(true);
	image = shot(*button);
	EXPECT_TRUE(near(image.pixelColor(border), 179, 179, 179));
	EXPECT_TRUE(near(image.pixelColor(surface), 34, 34, 34));

	// Released before being disabled, so the disabled look is probed on its own.
	button->setDown(false);
	button->setEnabled(false);
	image = shot(*button);
	// The faint grey at alpha 0.3984 over the window's grey 42.
	EXPECT_TRUE(near(image.pixelColor(border), 97, 97, 97));
	// Disabled, the surface is fully transparent.
	EXPECT_EQ(button->surfaceColor().alpha(), 0);

	// Pressed after being disabled: the border stays the faint one.
	button->setEnabled(true);
	button->setDown(true);
	button->repaint();
	EXPECT_EQ(button->surfaceBorderColor(), Theme::FaintGrey());
}

TEST(Buttons, KeyboardFocusShowsAsALightRing)
{
	auto w = window(300, 60);
	auto *field = new CustomInputField(w.get());
	auto *set = new CustomButton_SET(QStringLiteral("Set"), w.get());
	field->setGeometry(10, 10, 100, 24);
	set->setGeometry(120, 10, 100, 32);
	// With TabFocus, Tab can reach the button but a click does not focus it, which the end of this
	// test checks.
	set->setFocusPolicy(Qt::TabFocus);
	w->show();
	// Key clicks and focus need an active window, hence the wait.
	w->activateWindow();
	ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
	field->setFocus();

	// On the ring's left side, halfway down; the surface's blue without it.
	const QPoint ring(4, 16);
	EXPECT_TRUE(near(shot(*set).pixelColor(ring), 0, 88, 208));
	// Tab moves the focus from the field to the button, next in the tab chain, and the ring
	// appears.
	QTest::keyClick(field, Qt::Key_Tab);
	ASSERT_TRUE(set->hasFocus());
	EXPECT_TRUE(near(shot(*set).pixelColor(ring), 224, 224, 224));
	// The space bar presses the focused button.
	QSignalSpy clicked(set, &QPushButton::clicked);
	QTest::keyClick(set, Qt::Key_Space);
	EXPECT_EQ(clicked.count(), 1);
	// A click does not take the focus from the field.
	field->setFocus();
	// The click presses the button but leaves the focus on the field, so the ring must be gone
	// again.
	QTest::mouseClick(set, Qt::LeftButton);
	EXPECT_EQ(clicked.count(), 2);
	EXPECT_TRUE(field->hasFocus());
	EXPECT_TRUE(near(shot(*set).pixelColor(ring), 0, 88, 208));
}

TEST(Fields, BottomEdgeIsSolidWhenEnabledAndDashedWhenNot)
{
	auto w = window(300, 60);
	auto *field = new CustomInputField(w.get());
	field->setGeometry(10, 10, 200, 26);
	w->show();

	// The last pixel row, where the edge line lies.
	const int bottom = field->height() - 1;
	QImage image = shot(*field);
	for (int x = 0; x < 30; ++x)
		ASSERT_TRUE(near(image.pixelColor(x, bottom), 179, 179, 179)) << x;
	EXPECT_TRUE(near(image.pixelColor(20, bottom - 3), 42, 42, 42));

	field->setEnabled(false);
	image = shot(*field);
	int lit = 0;
	int dark = 0;
	// Disabled, each of the first 30 pixels must be either the faint grey over grey 42 (about 97)
	// or plain 42, with enough of each to show dashes.
	for (int x = 0; x < 30; ++x) {
		const QColor c = image.pixelColor(x, bottom);
		if (near(c, 97, 97, 97))
			++lit;
		else if (near(c, 42, 42, 42))
			++dark;
	}
	// Dashes of 5 with gaps of 2.5: about two thirds drawn.
	EXPECT_GT(lit, 15);
	EXPECT_GT(dark, 5);
	// No pixel may be a third colour, such as an antialiased mix.
	EXPECT_EQ(lit + dark, 30);
}

TEST(Fields, MaskSwapsToTheRealPasswordFieldOnAClick)
{
	auto w = window(300, 120);
	auto *layout = new QVBoxLayout(w.get());
	auto *user = new CustomInputField(w.get());
	auto *pass = new CustomSecureInputField(w.get());
	auto *mask = new ClickableTextField(w.get());
	auto *cancel = new CustomButton_Cancel(QStringLiteral("Cancel"), w.get());
	layout->addWidget(user);
	layout->addWidget(pass);
	layout->addWidget(mask);
	layout->addWidget(cancel);
	// The mask acts on PassField and cancelButton only once they are set; here they are the real
	// field and the Cancel button.
	mask->PassField = pass;
	mask->cancelButton = cancel;

	// The old text must be cleared by the swap, and cancel starts disabled so that its enabling
	// can be seen.
	pass->setText(QStringLiteral("old secret"));
	pass->hide();
	mask->setText(QString(8, QChar(0x25CF)));
	cancel->setEnabled(false);
	w->show();
	w->activateWindow();
	ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
	user->setFocus();

	// The swap comes from the click, not from focus: the mask takes focus by Tab only, and the
	// user field holds the focus beforehand.
	QTest::mouseClick(mask, Qt::LeftButton, {}, QPoint(10, mask->height() / 2));

	EXPECT_TRUE(pass->text().isEmpty());
	EXPECT_TRUE(pass->isVisible());
	EXPECT_FALSE(mask->isVisible());
	EXPECT_TRUE(cancel->isEnabled());
	// The focus is polled for, up to 30 000 ms, rather than checked once.
	EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == pass; }, 30000));
	EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
	// The mask's own text is untouched; it is never edited.
	EXPECT_TRUE(mask->isReadOnly());
}

namespace {

// A 40-row, two-column model shown in a CustomTableView that fills a 420×300 window; rows are
// cam-0 onward with addresses from 127.0.0.1.
struct TableFixture : ::testing::Test {
	void SetUp() override
	{
		win = window(420, 300);
		auto *layout = new QVBoxLayout(win.get());
		table = new CustomTableView(win.get());
		layout->addWidget(table);
		model.setHorizontalHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Address") });
		for (int i = 0; i < rows; ++i)
			model.appendRow({ new QStandardItem(QStringLiteral("cam-%1").arg(i)),
					  new QStandardItem(QStringLiteral("127.0.0.%1").arg(i + 1)) });
		table->setModel(&model);
		table->setColumnWidth(0, 150);
		win->show();
		// Pixel and click tests need the window on screen first.
		ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
	}

	QPoint cell(int row, int column) const
	{
		return table->visualRect(model.index(row, column)).center();
	}

	int rows = 40;
	// Declared before win, so it is destroyed after the window and the view that shows it.
	QStandardItemModel model;
	std::unique_ptr<CustomBackground> win;
	CustomTableView *table = nullptr;
};

} // namespace

TEST_F(TableFixture, SelectedRowIsABlueBoxInsetFromTheSides)
{
	table->selectRow(1);
	const QImage image = shot(*table->viewport());
	// The box the table itself paints for row 1, so the probes follow the inset wherever it is.
	const QRect box = table->selectionRect(1);
	const int mid = box.center().y();
	const int right = box.right();

	// Fill: 0,88,208 at alpha 0.5 over grey 42.
	EXPECT_TRUE(near(image.pixelColor(right - 4, mid), 21, 65, 125));
	// Outline at full strength on both sides.
	EXPECT_TRUE(near(image.pixelColor(right, mid), 0, 88, 208));
	// One pixel below the top on the left side, then ten pixels in from the right on the top side:
	// both on the outline.
	EXPECT_TRUE(near(image.pixelColor(box.left(), box.top() + 1), 0, 88, 208));
	EXPECT_TRUE(near(image.pixelColor(right - 10, box.top()), 0, 88, 208));
	// Outside the box, 5 px from the edge, and on other rows: no selection.
	EXPECT_TRUE(near(image.pixelColor(2, mid), 42, 42, 42));
	// Row 3 is unselected, so at the same x it shows the bare background.
	EXPECT_TRUE(near(image.pixelColor(right - 4, table->selectionRect(3).center().y()), 42,
			 42, 42));

	// The header is drawn on grey 42 with a grey 179 line at its bottom.
	const QImage header = shot(*table->horizontalHeader()->viewport());
	// Near the header's right end and top, the section fill is grey 42.
	EXPECT_TRUE(near(header.pixelColor(header.width() - 20, 3), 42, 42, 42));
	EXPECT_TRUE(near(header.pixelColor(header.width() / 2, header.height() - 1), 179, 179,
			 179));
	// Two pixels in from the left, the underline is absent, because the edge line is inset from
	// its ends.
	EXPECT_TRUE(near(header.pixelColor(2, header.height() - 1), 42, 42, 42));
}

TEST_F(TableFixture, HeaderClicksAreToldApartFromRowClicks)
{
	QSignalSpy actions(table, &CustomTableView::action);
	QSignalSpy headers(table, &CustomTableView::headerClicked);

	// A cell click emits action once and records row 2 as both the clicked and the selected row.
	QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(2, 1));
	EXPECT_EQ(actions.count(), 1);
	EXPECT_EQ(table->clickedRow(), 2);
	EXPECT_EQ(table->selectedRow(), 2);

	auto *header = table->horizontalHeader();
	for (int column : { 0, 1 }) {
		// Twenty pixels into each section, at mid height.
		const QPoint at(header->sectionViewportPosition(column) + 20, header->height() / 2);
		QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
		ASSERT_EQ(headers.count(), 1);
		// headerClicked carries the logical column, and takeFirst empties the spy for the next
		// column's count.
		EXPECT_EQ(headers.takeFirst(), QList<QVariant>{ column });
	}
	// A header click neither sorts on its own nor moves the selection.
	EXPECT_EQ(actions.count(), 1);
	EXPECT_EQ(table->selectedRow(), 2);
	EXPECT_EQ(model.item(0, 0)->text(), QStringLiteral("cam-0"));

	// The arrow keys move the selection, then send the action.
	table->setFocus();
	// Down moves the selection from row 2 to row 3 and emits action again; after this key-driven
	// change, clickedRow reads -1.
	QTest::keyClick(table, Qt::Key_Down);
	EXPECT_EQ(actions.count(), 2);
	EXPECT_EQ(table->selectedRow(), 3);
	EXPECT_EQ(table->clickedRow(), -1);
}

namespace {

// Catches the wheel events that a child lets through.
struct WheelCatcher : CustomBackground {
	// Counts the wheel events that reach the parent.
	int wheels = 0;

protected:
	void wheelEvent(QWheelEvent *event) override
	{
		++wheels;
		event->accept();
	}
};

void spinWheel(QWidget *target)
{
	const QPointF at(target->width() / 2.0, target->height() / 2.0);
	// A vertical angle delta of -240 is two standard 120 steps, scrolling down; the event is sent
	// straight to target.
	QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
			  Qt::NoModifier, Qt::NoScrollPhase, false);
	QApplication::sendEvent(target, &wheel);
}

} // namespace

TEST(Scrolling, WheelIsDroppedWhereTurnedOff)
{
	WheelCatcher parent;
	parent.resize(300, 200);
	auto *layout = new QVBoxLayout(&parent);
	auto *table = new CustomTableView(&parent);
	auto *area = new NoScrollScrollView(&parent);
	layout->addWidget(table);
	layout->addWidget(area);
	// 200 rows and a 3000 px tall child make both areas long enough to scroll.
	QStandardItemModel model(200, 1);
	table->setModel(&model);
	auto *tall = new QWidget;
	tall->setMinimumSize(100, 3000);
	area->setWidget(tall);
	parent.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

	// On by default for tables: the wheel scrolls.
	spinWheel(table->viewport());
	EXPECT_GT(table->verticalScrollBar()->value(), 0);

	// Back to the top, so any scroll after disabling would show.
	table->verticalScrollBar()->setValue(0);
	table->setScrollWheelEnabled(false);
	spinWheel(table->viewport());
	EXPECT_EQ(table->verticalScrollBar()->value(), 0);

	spinWheel(area->viewport());
	EXPECT_EQ(area->verticalScrollBar()->value(), 0);
	// Neither control lets the wheel through to the parent, since both accept it.
	EXPECT_EQ(parent.wheels, 0);
}

TEST(Labels, TextColoursFollowTheEnabledState)
{
	auto w = window(300, 80);
	auto *plain = new CustomLabel(QStringLiteral("Address"), w.get());
	auto *accent = new CustomAccentLabel(QStringLiteral("Manual"), w.get());
	// The plain label is grey 173 in every state; the accent label is grey 230 when enabled and
	// the faint grey when disabled.
	EXPECT_EQ(plain->palette().color(QPalette::Active, QPalette::WindowText), Theme::Grey(173));
	EXPECT_EQ(accent->palette().color(QPalette::Active, QPalette::WindowText), Theme::Grey(230));
	EXPECT_EQ(accent->palette().color(QPalette::Disabled, QPalette::WindowText),
		  Theme::FaintGrey());
	EXPECT_EQ(plain->palette().color(QPalette::Disabled, QPalette::WindowText),
		  Theme::Grey(173));
}

// A sheet of every control in the dark look, written to the build tree
// for a person to look at.
TEST(Gallery, WritesAScreenshot)
{
	// Without the directory variable the test is skipped, so ordinary runs write nothing.
	const char *dir = std::getenv("KEL_SHOT_DIR");
	if (!dir)
		GTEST_SKIP() << "KEL_SHOT_DIR not set";
	auto w = window(520, 330);
	auto *grid = new QGridLayout(w.get());
	grid->setContentsMargins(16, 16, 16, 16);
	grid->addWidget(new CustomLabel(QStringLiteral("IP Address")), 0, 0);
	auto *address = new CustomInputField;
	address->setText(QStringLiteral("192.168.0.10"));
	grid->addWidget(address, 0, 1);
	grid->addWidget(new CustomLabel(QStringLiteral("Password")), 1, 0);
	auto *mask = new ClickableTextField;
	mask->setText(QString(8, QChar(0x25CF)));
	grid->addWidget(mask, 1, 1);
	auto *manual = new CustomAccentLabel(QStringLiteral("Manual (disabled)"));
	manual->setEnabled(false);
	grid->addWidget(manual, 2, 0);
	auto *off = new CustomInputField;
	off->setEnabled(false);
	grid->addWidget(off, 2, 1);
	auto *buttons = new QHBoxLayout;
	buttons->addWidget(new CustomButton_Default(QStringLiteral("Search")));
	auto *disabled = new CustomButton_Default(QStringLiteral("Control"));
	disabled->setEnabled(false);
	buttons->addWidget(disabled);
	buttons->addWidget(new CustomButton_Cancel(QStringLiteral("Cancel")));
	buttons->addWidget(new CustomButton_SET(QStringLiteral("Set")));
	grid->addLayout(buttons, 3, 0, 1, 2);
	auto *table = new CustomTableView;
	QStandardItemModel model;
	model.setHorizontalHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Address") });
	for (int i = 0; i < 3; ++i)
		model.appendRow({ new QStandardItem(QStringLiteral("Camera %1").arg(i + 1)),
				  new QStandardItem(QStringLiteral("192.168.0.%1").arg(i + 10)) });
	table->setModel(&model);
	table->setColumnWidth(0, 200);
	// Row 1 is selected, so the sheet shows the selection box.
	table->selectRow(1);
	grid->addWidget(table, 4, 0, 1, 2);
	w->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
	// The directory is created if needed, and the test fails if the image can't be saved.
	QDir().mkpath(QString::fromLocal8Bit(dir));
	const QString file = QString::fromLocal8Bit(dir) + QStringLiteral("/controls.png");
	ASSERT_TRUE(w->grab().save(file));
}
