/*
 * Runs the search dialog: its table, buttons and spinner, two-second search runs, and the
 * hand-over of the chosen camera. StartSearch sets the shared isRefreshing flag, empties the list,
 * sends the inquiry and starts the timer. FinishSearch reads the replies and then clears the flag.
 * Between runs the list thread queues refreshFromLoop, which rebuilds the list only when the
 * camera count changed. The flag decides whether that thread queues anything and whether the
 * over-maximum warning may show. Row clicks reach the selection-delegate hooks, which enable OK
 * and Control, while header clicks and rebuilds turn them off again.
 */
#include "parvolo/search/SearchViewController.h"

#include "CameraListModel.h"
#include "CameraSort.h"
#include "ListRefreshLoop.h"
#include "ProgressSpinner.h"
#include "parvolo/search/CameraPage.h"

#include <PTZEnumrateDevices.h>
#include <parvolo/controls/CustomButton.h>
#include <parvolo/controls/CustomTableView.h>
#include <parvolo/controls/Theme.h>
#include <parvolo/desktop/Alert.h>
#include <parvolo/desktop/UrlOpener.h>
#include <parvolo/discovery/DeviceEnumrator.h>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How long a search run waits for replies.
constexpr int kSearchWaitMs = 2000;

} // namespace

SearchViewController::SearchViewController(QWidget *parent)
	: QDialog(parent), _shared(std::make_shared<ListRefreshState>())
{
	// Taking the shared enumerator makes it (and sends the first inquiry)
	// when no window has made it yet.
	Enumrator = &DeviceEnumrator::shared();

	// The loop invokes the slot by this name through invokeMethod, so renaming refreshFromLoop
	// without changing this string stops the list checks.
	_shared->target = this;
	_shared->method = "refreshFromLoop";

	setWindowTitle(tr("Search"));
	setModal(true);
	setPalette(Theme::DarkPalette());
	setAutoFillBackground(true);

	_tableView = new CustomTableView(this);
	_model = new CameraListModel(this);
	_tableView->setModel(_model);

	CircleProgress = new ProgressSpinner(this);
	RefreshButton = new CustomButton_Default(tr("Refresh"), this);
	ControlButton = new CustomButton_Default(tr("Control"), this);
	CancelButton = new CustomButton_Default(tr("Cancel"), this);
	OkButton = new CustomButton_Default(tr("OK"), this);

	auto *buttons = new QHBoxLayout;
	buttons->setSpacing(10);
	buttons->addWidget(RefreshButton);
	buttons->addWidget(ControlButton);
	buttons->addSpacing(6);
	buttons->addWidget(CircleProgress);
	buttons->addStretch(1);
	buttons->addWidget(CancelButton);
	buttons->addWidget(OkButton);

	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(16, 16, 16, 16);
	layout->setSpacing(14);
	layout->addWidget(_tableView, 1);
	layout->addLayout(buttons);
	resize(720, 440);

	connect(OkButton, &QAbstractButton::clicked, this, &SearchViewController::clickOK);
	connect(CancelButton, &QAbstractButton::clicked, this, &SearchViewController::clickCancel);
	connect(ControlButton, &QAbstractButton::clicked, this, &SearchViewController::clickControl);
	connect(RefreshButton, &QAbstractButton::clicked, this, &SearchViewController::clickRefresh);

	// Single-shot: StartSearch restarts it, so Refresh during a run restarts the two-second wait.
	_searchTimer = new QTimer(this);
	_searchTimer->setSingleShot(true);
	_searchTimer->setInterval(kSearchWaitMs);
	connect(_searchTimer, &QTimer::timeout, this, &SearchViewController::FinishSearch);

	SetupTableView();
	SetupIndicator();
	// Nothing is chosen yet.
	setChoiceButtonsEnabled(false);
}

SearchViewController::~SearchViewController()
{
	// Nothing more may be queued for this window once it is gone.
	_shared->withdraw();
}

bool SearchViewController::isSearching() const
{
	// True from StartSearch until the end of FinishSearch.
	return _shared->isRefreshing;
}

QAbstractButton *SearchViewController::okButton() const
{
	return OkButton;
}

QAbstractButton *SearchViewController::cancelButton() const
{
	return CancelButton;
}

QAbstractButton *SearchViewController::controlButton() const
{
	return ControlButton;
}

QAbstractButton *SearchViewController::refreshButton() const
{
	return RefreshButton;
}

void SearchViewController::SetupTableView()
{
	// Row clicks go to selectionShouldChange and shouldSelectRow, so the action handlers below
	// only have header clicks left to handle.
	_tableView->setSelectionDelegate(this);
	QHeaderView *header = _tableView->horizontalHeader();
	header->setSectionsMovable(false);
	// Name, address and MAC keep 220, 150 and 170 pixels; the model column takes the rest.
	header->setSectionResizeMode(QHeaderView::Fixed);
	header->setStretchLastSection(true);
	_tableView->setColumnWidth(CameraListModel::NameColumn, 220);
	_tableView->setColumnWidth(CameraListModel::AddressColumn, 150);
	_tableView->setColumnWidth(CameraListModel::MacColumn, 170);

	connect(_tableView, &parvolo::desktop::SelectionTableView::action, this, [this] {
		selectTableview(_tableView->clickedRow(), _tableView->clickedColumn());
	});
	connect(_tableView, &parvolo::desktop::SelectionTableView::doubleAction, this, [this] {
		doubleClick(_tableView->clickedRow(), _tableView->clickedColumn());
	});
	// A header click is the table's click that hit no row.
	connect(_tableView, &CustomTableView::headerClicked, this,
		[this](int column) { selectTableview(-1, column); });
	connect(_tableView, &CustomTableView::headerDoubleClicked, this,
		[this](int column) { doubleClick(-1, column); });
}

void SearchViewController::SetupIndicator()
{
	// Its place stays taken while hidden, so nothing moves when it shows.
	QSizePolicy policy = CircleProgress->sizePolicy();
	policy.setRetainSizeWhenHidden(true);
	CircleProgress->setSizePolicy(policy);
	CircleProgress->hide();
}

void SearchViewController::setChoiceButtonsEnabled(bool enabled)
{
	OkButton->setEnabled(enabled);
	ControlButton->setEnabled(enabled);
}

void SearchViewController::showEvent(QShowEvent *event)
{
	QDialog::showEvent(event);
	// Shows that come from outside the application, such as a restore of the window, start neither
	// another loop thread nor another run.
	if (event->spontaneous())
		return;
	ListRefreshLoop::start(_shared);
	StartSearch();
}

void SearchViewController::hideEvent(QHideEvent *event)
{
	QDialog::hideEvent(event);
	if (event->spontaneous())
		return;
	// Wakes the loop from its wait so the thread ends without finishing the second.
	_shared->stop();
}

void SearchViewController::StartSearch()
{
	_shared->isRefreshing = true;

	// The old rows go first, so no stale camera can be picked during the run.
	CameraArray.clear();
	showCameras();

	RefreshButton->setEnabled(false);
	CircleProgress->show();
	setChoiceButtonsEnabled(false);

	// Clears the replies so far and sends the inquiry; a failed send shows
	// as an empty list at the end of the run.
	EnumrateDevices_Search();
	// Fires FinishSearch after 2000 ms.
	_searchTimer->start();
}

void SearchViewController::FinishSearch()
{
	// The flag is still set here, so the over-maximum warning can appear only at the end of a run
	// and never from a loop check; it is cleared last.
	RefreshCameraList();
	RefreshButton->setEnabled(true);
	CircleProgress->hide();
	_shared->isRefreshing = false;
}

void SearchViewController::refreshFromLoop()
{
	// Queued by the list thread; a run may have started since.
	if (_shared->isRefreshing)
		return;
	RefreshCameraList();
}

void SearchViewController::RefreshCameraList()
{
	// When no list comes back, refusedCount is the number the warning reports.
	const auto [found, refusedCount] = GetDevList();
	if (!found) {
		if (_shared->isRefreshing)
			parvolo::desktop::showAlert(
				this,
				QString::number(refusedCount) +
					QStringLiteral(" cameras (more than maximum number) are detected."),
				parvolo::desktop::AlertStyleWarning);
		return;
	}
	// Only the count is compared: with 3 cameras found and 3 shown, nothing is rebuilt and the
	// selection stays.
	if (found->size() == CameraArray.size())
		return;

	CameraArray = *found;
	// The new list is sorted in the current direction before it is shown.
	SortCamerasByName(CameraArray, SwitchFlag);
	// A rebuilt list holds other rows: nothing stays chosen.
	showCameras();
	setChoiceButtonsEnabled(false);
}

void SearchViewController::SortCameraArray()
{
	SortCamerasByName(CameraArray, SwitchFlag);
	showCameras();
}

void SearchViewController::showCameras()
{
	// A model reset also drops the table's selection.
	_model->setCameras(CameraArray);
}

CameraDataPtr SearchViewController::cameraAt(int row) const
{
	// The row must lie inside both the list and the model, so a row the table reports is valid for
	// both.
	if (row < 0 || row >= CameraArray.size() || row >= _model->rowCount())
		return nullptr;
	return CameraArray.at(row);
}

void SearchViewController::handOver(const CameraDataPtr &camera)
{
	// Without a delegate the window just closes.
	if (delegate)
		delegate->DidSelectCamera(camera);
	// exec() returns Accepted.
	accept();
}

void SearchViewController::selectTableview(int clickedRow, int clickedColumn)
{
	if (clickedRow >= 0)
		return; // the selection delegate handled it
	_tableView->deselectAll();
	// Only the name header toggles the order; other header clicks just clear the choice.
	if (clickedColumn == 0) {
		SwitchFlag = !SwitchFlag;
		SortCameraArray();
	}
	setChoiceButtonsEnabled(false);
}

void SearchViewController::doubleClick(int clickedRow, int clickedColumn)
{
	// A double click on a row outside the list falls through and turns the buttons off.
	if (clickedRow >= 0) {
		if (CameraDataPtr camera = cameraAt(clickedRow)) {
			handOver(camera);
			return;
		}
	} else if (clickedColumn == 0) {
		SwitchFlag = !SwitchFlag;
		SortCameraArray();
	}
	setChoiceButtonsEnabled(false);
}

void SearchViewController::clickOK()
{
	if (CameraDataPtr camera = cameraAt(_tableView->selectedRow()))
		handOver(camera);
}

void SearchViewController::clickControl()
{
	const CameraDataPtr camera = cameraAt(_tableView->selectedRow());
	if (!camera)
		return;
	// An out-of-range port is replaced for good: 70000 becomes 80 and stays 80.
	if (Port < 0 || Port > 65535)
		Port = 80;
	// For an address that is not dotted IPv4 the click does nothing.
	if (const auto url = CameraPageUrl(camera->IPAddress(), int(Port)))
		parvolo::desktop::openUrl(*url);
}

void SearchViewController::clickRefresh()
{
	StartSearch();
}

void SearchViewController::clickCancel()
{
	reject();
}

void SearchViewController::keyPressEvent(QKeyEvent *event)
{
	// Keys that no control in the window took.
	switch (event->key()) {
	// These keys leave the selection as it is; any other key, Escape included, selects row 0
	// alone. Every key is accepted and none reaches QDialog's own handling.
	case Qt::Key_Return:
	case Qt::Key_Tab:
	case Qt::Key_Backtab:
	case Qt::Key_Backspace:
	case Qt::Key_Left:
	case Qt::Key_Right:
		break;
	default:
		_tableView->selectRowAlone(0);
		break;
	}
	event->accept();
}

bool SearchViewController::selectionShouldChange(parvolo::desktop::SelectionTableView *table)
{
	// Without Command held, the table applies the click its usual way.
	if (!parvolo::desktop::SelectionTableView::commandHeld(QGuiApplication::keyboardModifiers()))
		return true;
	// A Command-click neither adds nor removes rows: the clicked row alone.
	const int row = table->clickedRow();
	// A Command-click outside the list deselects everything.
	if (cameraAt(row))
		table->selectRowAlone(row);
	else
		table->deselectAll();
	// The table applies no change of its own; the selection was set above.
	return false;
}

bool SearchViewController::shouldSelectRow(parvolo::desktop::SelectionTableView *table, int row)
{
	// One row at a time, and a chosen row enables OK and Control.
	table->selectRowAlone(row);
	setChoiceButtonsEnabled(true);
	return true;
}
