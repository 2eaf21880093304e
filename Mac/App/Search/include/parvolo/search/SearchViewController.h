#pragma once

#include <parvolo/desktop/SelectionTableView.h>
#include <parvolo/model/CameraData.h>
#include <parvolo/search/SearchViewDelegate.h>

#include <QDialog>
#include <QList>

#include <cstdint>
#include <memory>

class CameraListModel;
class CustomButton_Default;
class CustomTableView;
class DeviceEnumrator;
struct ListRefreshState;
class ProgressSpinner;
class QAbstractButton;
class QTimer;

// The search window: finds cameras on the local network and hands the one
// the user picks to the main window.
//
// Use (from the main window's Search button):
//     SearchViewController search(mainWindow);
//     search.delegate = mainViewController;   // a SearchViewDelegate
//     search.Port = portFromHttpField;        // used by Control
//     search.exec();                          // modal
//
// Each time it comes on screen it starts a search run: the discovery
// inquiry goes out, and 2 seconds later the replies are shown sorted by
// camera name. Refresh starts another run. While the window is shown a
// detached thread checks once a second (never during a run) whether the
// number of cameras has changed and rebuilds the list when it has; a
// rebuild drops the selection and turns OK and Control off, so a button
// never acts on a camera the user did not pick. A click on the first
// column's header toggles the order.
//
// OK or a double click on a row hands that camera to
// delegate->DidSelectCamera() and closes the window. Control opens the
// camera's web page "http://<address>:<Port>" (Port 80 when the given one
// lies outside 0 to 65535), but only for a plain dotted IPv4 address.
// 112 cameras or more at the end of a run give the warning
// "<n> cameras (more than maximum number) are detected.".
class SearchViewController : public QDialog, private parvolo::desktop::TableSelectionDelegate {
	Q_OBJECT
public:
	explicit SearchViewController(QWidget *parent = nullptr);
	~SearchViewController() override;

	// Receiver of the chosen camera; not owned, it must outlive the window.
	SearchViewDelegate *delegate = nullptr;
	// HTTP port for Control; the opener sets it from its form.
	int64_t Port = 80;

	// The found cameras in the order shown: row i is element i.
	const QList<CameraDataPtr> &cameras() const { return CameraArray; }
	// Sort direction: true ascending by camera name.
	bool sortAscending() const { return SwitchFlag; }
	// A search run is in progress.
	bool isSearching() const;

	CustomTableView *tableView() const { return _tableView; }
	QAbstractButton *okButton() const;
	QAbstractButton *cancelButton() const;
	QAbstractButton *controlButton() const;
	QAbstractButton *refreshButton() const;

public Q_SLOTS:
	void clickOK();
	void clickRefresh();
	void clickControl();
	void clickCancel();

protected:
	void showEvent(QShowEvent *event) override;
	void hideEvent(QHideEvent *event) override;
	void keyPressEvent(QKeyEvent *event) override;

private Q_SLOTS:
	void refreshFromLoop();

private:
	void SetupTableView();
	void SetupIndicator();
	void StartSearch();
	void FinishSearch();
	void RefreshCameraList();
	void SortCameraArray();
	void selectTableview(int clickedRow, int clickedColumn);
	void doubleClick(int clickedRow, int clickedColumn);
	void setChoiceButtonsEnabled(bool enabled);
	void showCameras();
	// The camera shown at row, or null when row is not a row of the list.
	CameraDataPtr cameraAt(int row) const;
	void handOver(const CameraDataPtr &camera);

	bool selectionShouldChange(parvolo::desktop::SelectionTableView *table) override;
	bool shouldSelectRow(parvolo::desktop::SelectionTableView *table, int row) override;

	CustomTableView *_tableView = nullptr;
	CameraListModel *_model = nullptr;
	ProgressSpinner *CircleProgress = nullptr;
	CustomButton_Default *OkButton = nullptr;
	CustomButton_Default *CancelButton = nullptr;
	CustomButton_Default *ControlButton = nullptr;
	CustomButton_Default *RefreshButton = nullptr;
	QTimer *_searchTimer = nullptr;

	QList<CameraDataPtr> CameraArray;
	bool SwitchFlag = true;
	DeviceEnumrator *Enumrator = nullptr;

	// Flags and wake-up shared with the list thread.
	std::shared_ptr<ListRefreshState> _shared;
};
