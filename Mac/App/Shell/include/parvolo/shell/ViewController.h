#pragma once

#include <parvolo/camera/CgiErrorCode.h>
#include <parvolo/desktop/SelectionTableView.h>
#include <parvolo/menus/MenuItem.h>
#include <parvolo/search/SearchViewDelegate.h>
#include <parvolo/model/CameraData.h>
#include <parvolo/storage/Document.h>

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <utility>

class AppDelegate;
class DeviceEnumrator;
class FormBinding;
class KeptPassword;
class SlotTableModel;
class StatusPooling;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;

namespace parvolo::desktop {
class FieldEditing;
}

// The main window's view: the table of the five camera slots above the
// edit form of the slot being edited. The document (its represented
// object) owns the records; this view shows them, edits one slot at a time
// through the document's edit record, polls the slots' status while it is
// on screen and registers cameras with the Set button.
class ViewController : public QWidget,
		       public parvolo::desktop::TableSelectionDelegate,
		       public SearchViewDelegate,
		       public MenuMainView
{
	Q_OBJECT

public:
	explicit ViewController(AppDelegate *appDelegate, QWidget *parent = nullptr);
	~ViewController() override;

	void setRepresentedObject(Document *document);
	Document *representedObject() const { return document_; }

	// Pause between two status refresh cycles (10 seconds by default).
	void setStatusInterval(std::chrono::milliseconds interval);

	// Form helpers.
	void SetControlsEnabled(bool flag);
	void UpdateRTSPFieldEnabled();
	void UpdateControlButton();
	void UpdateButtonStates();
	void ReadFormIntoEditData();
	void CommitSlot(const CameraDataPtr &record, int index, bool store, bool keepEditing);
	void ClearForm() override;
	void MaskPassword();
	void FillFormFromSelection();
	// Puts a stored record's address, ports, user, password and codec into
	// the form and the edit record, with the password masked.
	void LoadFormFrom(const CameraDataPtr &stored);
	bool ShowConfirmAlert(const QString &message, int style);

	// Status polling and refresh.
	void RefreshAllStatus();
	static int64_t ReadDriverState(int64_t index);

	// The window's close question: true when the window may close.
	bool windowShouldClose();
	// The same question for a caller that then closes the window itself;
	// a yes is remembered so that closing does not ask twice.
	bool windowShouldClose(QWidget *window) override;
	bool takeCloseApproval() { return std::exchange(closeApproved_, false); }
	// The window that shows this view, null while it shows none.
	QWidget *viewWindow() const override;

	// The camera chosen in the search window.
	void DidSelectCamera(const CameraDataPtr &camera) override;

	// Whether a Set run is under way.
	bool isRegistering() const { return registering_; }

	// The view's parts.
	QLabel *guideLabel = nullptr;
	QLineEdit *IPAddressField = nullptr;
	QLineEdit *HTTPField = nullptr;
	QLineEdit *RTSPField = nullptr;
	QLineEdit *UserField = nullptr;
	QLineEdit *PassField = nullptr;
	QLineEdit *DummyPassField = nullptr;
	QComboBox *CodecBox = nullptr;
	QCheckBox *ManualSwitch = nullptr;
	QLabel *ManualLabel = nullptr;
	QPushButton *controlButton = nullptr;
	QPushButton *clearButton = nullptr;
	QPushButton *setButton = nullptr;
	QPushButton *cancelButton = nullptr;
	QPushButton *searchButton = nullptr;
	parvolo::desktop::SelectionTableView *tableView = nullptr;
	QProgressBar *indicator = nullptr;
	QMenu *tableMenu = nullptr;

	bool isManualEnable = false;
	int selectedRow = -1;
	CameraDataPtr searchedData;
	DeviceEnumrator *Enumrator = nullptr;
	std::atomic<bool> isContinue{ true };
	bool isInitial = true;
	QString previousIP;
	QString previousHTTP;
	QString previousRTSP;
	QString previousUser;
	QString previousPass;

public Q_SLOTS:
	// Actions.
	void clickSetButton();
	void SearchButtonClicked();
	void TableSelectedRowDidChanged();
	void doubleClick();
	void clickControl();
	void clickManual();
	void clickClear();
	void clickCancel();
	void menu_delete();

Q_SIGNALS:
	// A Set run has ended (stored, refused or cancelled).
	void registrationFinished();
	// A status refresh cycle starts (the polling posts one at once when the
	// view appears, then one after every pause).
	void statusRefreshStarted();
	// A status refresh of one slot has been written into its row.
	void slotStatusUpdated(int index);

protected:
	void showEvent(QShowEvent *event) override;
	void hideEvent(QHideEvent *event) override;
	void keyPressEvent(QKeyEvent *event) override;

	// Table selection rules.
	bool selectionShouldChange(parvolo::desktop::SelectionTableView *table) override;
	bool shouldSelectRow(parvolo::desktop::SelectionTableView *table, int row) override;

private:
	void viewDidLoad();
	void viewDidAppear();
	void viewWillDisappear();
	void buildLayout();
	void declareTabOrder();

	// Field callbacks.
	void controlTextDidChange(QLineEdit *field);
	void controlTextDidBeginEditing(QLineEdit *field);
	void insertTabCommand(QLineEdit *field);
	void passwordEntryOpening(Qt::FocusReason reason);
	void focusMoved(QWidget *from, QWidget *to);
	void closeUntouchedPasswordEntry();
	void comboBoxSelectionDidChange(int index);
	void menuWillOpen();
	void LimitFieldText(QLineEdit *field, int maximum, const char *property, QString &previous);
	void showDocumentRecords();

	// Status refresh of one slot.
	void RefreshSlotStatus(const CameraDataPtr &copy, int index);
	void PostSlotStatus(int64_t state, int index, const CameraDataPtr &returned, CGI_ERRCODE code,
			    const CameraDataPtr &asked);
	void UpdateSlotRow(int index, const CameraDataPtr &returned, const QString &text,
			   const CameraDataPtr &asked);

	// The Set run.
	void RegisterSlot();
	void RefuseRegistration(const QString &message);
	void ApplyRegistrationResult(const CameraDataPtr &record, int index, CGI_ERRCODE code);
	void FinishRegistration(const CameraDataPtr &record, bool showAlert, CGI_ERRCODE code, int style,
				int index, bool store, bool keepEditing);
	void EndRegistration();

	void openCameraPage();
	// Stores the slot in the camera file; false when the file was not
	// written.
	bool saveSlot(int index, const CameraData &record);

	AppDelegate *appDelegate_;
	QPointer<Document> document_;
	std::unique_ptr<StatusPooling> pooling_;
	SlotTableModel *tableModel_ = nullptr;
	FormBinding *binding_ = nullptr;
	KeptPassword *keptPassword_ = nullptr;
	parvolo::desktop::FieldEditing *editing_ = nullptr;
	bool registering_ = false;
	bool closeApproved_ = false;
};
