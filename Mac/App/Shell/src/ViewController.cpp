/*
 * Builds and runs the camera-slot screen: a table sized for five slots above an edit form.
 * Selecting a row copies the stored slot into the document's edit record (EditData), and
 * FormBinding ties the form's fields to that record. Button states come from comparing the edit
 * record with currentCamera. CommitSlot writes a record back into the document's list, saves it to
 * the camera file and reselects the row. A StatusPooling thread runs while the widget is shown and
 * posts RefreshAllStatus to the GUI thread on every cycle. DummyPassField shows a fixed mask in
 * the same cell as the hidden PassField.
 */
#include "parvolo/shell/ViewController.h"

#include "parvolo/shell/AddressText.h"
#include "parvolo/shell/AppDelegate.h"
#include "parvolo/shell/FormBinding.h"
#include "parvolo/shell/SlotTableModel.h"
#include "parvolo/shell/StatusPooling.h"

#include "CharacterCount.h"
#include "KeptPassword.h"

#include <parvolo/controls/CustomButton.h>
#include <parvolo/controls/CustomInputField.h>
#include <parvolo/controls/CustomLabel.h>
#include <parvolo/controls/CustomTableView.h>
#include <parvolo/desktop/Alert.h>
#include <parvolo/desktop/FieldEditing.h>
#include <parvolo/discovery/DeviceEnumrator.h>
#include <parvolo/model/AppLog.h>
#include <parvolo/storage/DataUrl.h>
#include <parvolo/storage/Document.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// A fixed-length mask, so the shown text does not reveal how long the stored password is.
const QString kMask = QStringLiteral("\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF");

QLabel *formLabel(const QString &text)
{
	auto *label = new CustomLabel(text);
	label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
	return label;
}

} // namespace

ViewController::ViewController(AppDelegate *appDelegate, QWidget *parent)
	: QWidget(parent), Enumrator(&DeviceEnumrator::shared()), appDelegate_(appDelegate)
{
	// This callback runs on the pooling thread; the queued invokeMethod moves RefreshAllStatus
	// onto this object's thread, so widgets are touched only there.
	pooling_ = std::make_unique<StatusPooling>(isContinue, [this]() {
		QMetaObject::invokeMethod(this, &ViewController::RefreshAllStatus, Qt::QueuedConnection);
	});
	buildLayout();
	// buildLayout must come first, because viewDidLoad configures the widgets it creates.
	viewDidLoad();
}

ViewController::~ViewController()
{
	// The fields go after this object, and their focus may move then.
	disconnect(qApp, &QApplication::focusChanged, this, nullptr);
	// The flag is cleared and the thread joined before the members go, so the thread's callback
	// can no longer reach this object.
	isContinue = false;
	pooling_->stop();
}

void ViewController::setStatusInterval(std::chrono::milliseconds interval)
{
	// StatusPooling::run copies the interval when it starts, so this applies from the next show.
	pooling_->setInterval(interval);
}

void ViewController::buildLayout()
{
	setObjectName(QStringLiteral("ViewController"));

	auto *title = new CustomAccentLabel(QStringLiteral("Cameras"));
	QFont titleFont = title->font();
	titleFont.setPixelSize(17);
	titleFont.setBold(true);
	title->setFont(titleFont);

	auto *table = new CustomTableView;
	tableView = table;
	tableModel_ = new SlotTableModel(this);
	tableView->setModel(tableModel_);
	// A 28-pixel header plus five 26-pixel rows plus 6 gives 164; equal minimum and maximum fix
	// the height.
	tableView->setMinimumHeight(28 + 5 * 26 + 6);
	tableView->setMaximumHeight(28 + 5 * 26 + 6);
	tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	// With both scroll bars off, the wheel is switched off as well, so the rows cannot move out of
	// sight.
	table->setScrollWheelEnabled(false);
	for (int column = 0; column < tableModel_->columnCount(); ++column)
		tableView->setColumnWidth(column, SlotTableModel::columnWidth(column));
	// The table cannot scroll, so it is never narrower than its columns
	// side by side: the smallest window still shows every column whole.
	tableView->setMinimumWidth(SlotTableModel::columnsWidth() + 2 * tableView->frameWidth());

	IPAddressField = new CustomInputField;
	HTTPField = new CustomInputField;
	RTSPField = new CustomInputField;
	UserField = new CustomInputField;
	PassField = new CustomSecureInputField;
	// Kept as a ClickableTextField so that its PassField and cancelButton members can be set
	// below.
	auto *mask = new ClickableTextField;
	DummyPassField = mask;
	CodecBox = new QComboBox;
	CodecBox->addItems({ QStringLiteral("Stream 1"), QStringLiteral("Stream 2"), QStringLiteral("Stream 3") });
	ManualSwitch = new QCheckBox;
	ManualLabel = new CustomAccentLabel(QStringLiteral("Manual RTSP port"));
	controlButton = new CustomButton_Default(QStringLiteral("Control"));
	clearButton = new CustomButton_Default(QStringLiteral("Clear"));
	searchButton = new CustomButton_Default(QStringLiteral("Search"));
	setButton = new CustomButton_SET(QStringLiteral("SET"));
	cancelButton = new CustomButton_Cancel(QStringLiteral("Cancel"));
	indicator = new QProgressBar;
	// A range of 0 to 0 makes Qt draw a busy bar with no progress value; CommitSlot hides it when
	// done.
	indicator->setRange(0, 0);
	indicator->setTextVisible(false);
	indicator->setFixedSize(120, 6);
	guideLabel = new CustomLabel(QStringLiteral("Select a slot in the table above to register or change its camera."));
	guideLabel->setAlignment(Qt::AlignCenter);

	mask->PassField = PassField;
	mask->cancelButton = cancelButton;
	DummyPassField->setReadOnly(true);
	keptPassword_ = new KeptPassword(PassField, this);
	connect(mask, &ClickableTextField::entryOpening, this, &ViewController::passwordEntryOpening);
	// focusChanged is application-wide, which is why the destructor disconnects it explicitly.
	connect(qApp, &QApplication::focusChanged, this, &ViewController::focusMoved);

	// No placeholder text: grey sample values in an empty field read as
	// values, an empty field must look empty.
	IPAddressField->setObjectName(QStringLiteral("IPAddressField"));
	HTTPField->setObjectName(QStringLiteral("HTTPField"));
	RTSPField->setObjectName(QStringLiteral("RTSPField"));
	UserField->setObjectName(QStringLiteral("UserField"));
	PassField->setObjectName(QStringLiteral("PassField"));
	DummyPassField->setObjectName(QStringLiteral("DummyPassField"));
	CodecBox->setObjectName(QStringLiteral("CodecBox"));
	ManualSwitch->setObjectName(QStringLiteral("ManualSwitch"));
	controlButton->setObjectName(QStringLiteral("controlButton"));
	clearButton->setObjectName(QStringLiteral("clearButton"));
	searchButton->setObjectName(QStringLiteral("searchButton"));
	setButton->setObjectName(QStringLiteral("setButton"));
	cancelButton->setObjectName(QStringLiteral("cancelButton"));
	tableView->setObjectName(QStringLiteral("tableView"));

	// The form: address and ports on the left, credentials and stream on
	// the right.
	auto *form = new QGridLayout;
	form->setHorizontalSpacing(12);
	form->setVerticalSpacing(10);
	form->addWidget(formLabel(QStringLiteral("IP Address")), 0, 0);
	form->addWidget(IPAddressField, 0, 1);
	form->addWidget(formLabel(QStringLiteral("User")), 0, 2);
	form->addWidget(UserField, 0, 3);
	form->addWidget(formLabel(QStringLiteral("HTTP Port")), 1, 0);
	form->addWidget(HTTPField, 1, 1);
	form->addWidget(formLabel(QStringLiteral("Password")), 1, 2);
	form->addWidget(PassField, 1, 3);
	// PassField and DummyPassField share one grid cell; only one is visible at a time (viewDidLoad
	// hides PassField, MaskPassword swaps them back).
	form->addWidget(DummyPassField, 1, 3);
	auto *manual = new QHBoxLayout;
	manual->setSpacing(6);
	manual->addWidget(ManualSwitch);
	manual->addWidget(ManualLabel);
	manual->addStretch();
	form->addWidget(formLabel(QStringLiteral("RTSP Port")), 2, 0);
	form->addWidget(RTSPField, 2, 1);
	form->addWidget(formLabel(QStringLiteral("Stream")), 2, 2);
	form->addWidget(CodecBox, 2, 3);
	// Puts the manual switch under the RTSP port field it controls.
	form->addLayout(manual, 3, 1);
	form->setColumnStretch(1, 1);
	form->setColumnStretch(3, 1);
	form->setColumnMinimumWidth(0, 80);
	form->setColumnMinimumWidth(2, 80);

	auto *buttons = new QHBoxLayout;
	buttons->setSpacing(10);
	buttons->addWidget(searchButton);
	buttons->addWidget(controlButton);
	buttons->addWidget(clearButton);
	buttons->addStretch();
	buttons->addWidget(indicator);
	buttons->addSpacing(10);
	buttons->addWidget(cancelButton);
	buttons->addWidget(setButton);
	for (QPushButton *button : { searchButton, controlButton, clearButton, cancelButton, setButton }) {
		button->setMinimumWidth(96);
		// Reached by Tab and pressed with the space bar; a click leaves
		// the keyboard focus where it was.
		button->setFocusPolicy(Qt::TabFocus);
	}

	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(20, 16, 20, 18);
	layout->setSpacing(12);
	layout->addWidget(title);
	layout->addWidget(tableView);
	layout->addSpacing(4);
	layout->addWidget(guideLabel);
	layout->addLayout(form);
	layout->addStretch();
	layout->addLayout(buttons);

	declareTabOrder();

	binding_ = new FormBinding(this);
	// Bindings name record properties as strings, so these must match the record's property names
	// exactly as spelt.
	binding_->bindText(IPAddressField, "IPAddress");
	binding_->bindText(HTTPField, "HTTPPort");
	binding_->bindText(RTSPField, "RTSPPort");
	binding_->bindText(UserField, "User");
	binding_->bindText(PassField, "Pasword");
	binding_->bindCheck(ManualSwitch, "IsManual");

	tableMenu = new QMenu(QStringLiteral("delete"), this);
	QAction *remove = tableMenu->addAction(QStringLiteral("Delete"));
	connect(remove, &QAction::triggered, this, &ViewController::menu_delete);
	connect(tableMenu, &QMenu::aboutToShow, this, &ViewController::menuWillOpen);

	connect(setButton, &QPushButton::clicked, this, &ViewController::clickSetButton);
	connect(searchButton, &QPushButton::clicked, this, &ViewController::SearchButtonClicked);
	connect(controlButton, &QPushButton::clicked, this, &ViewController::clickControl);
	connect(clearButton, &QPushButton::clicked, this, &ViewController::clickClear);
	connect(cancelButton, &QPushButton::clicked, this, &ViewController::clickCancel);
	connect(ManualSwitch, &QCheckBox::clicked, this, &ViewController::clickManual);
	connect(tableView, &parvolo::desktop::SelectionTableView::action, this,
		&ViewController::TableSelectedRowDidChanged);
	connect(tableView, &parvolo::desktop::SelectionTableView::doubleAction, this, &ViewController::doubleClick);
	// activated fires only on a user choice, not on setCurrentIndex, so loading a slot into the
	// form does not call back here.
	connect(CodecBox, &QComboBox::activated, this, &ViewController::comboBoxSelectionDidChange);
}

void ViewController::declareTabOrder()
{
	// The table, then the form column by column as it is laid out (address
	// and ports, then credentials and stream), then the buttons from left
	// to right. Tab out of the user field thus reaches the password's
	// place, where the mask comes before the entry: a focus that the window
	// pushes on from a hidden entry goes forward, never back onto the mask.
	QWidget *const order[] = { tableView, IPAddressField, HTTPField, RTSPField, ManualSwitch,
				   UserField, DummyPassField, PassField, CodecBox, searchButton,
				   controlButton, clearButton, cancelButton, setButton };
	// Links each widget to the next: 14 widgets give 13 setTabOrder calls.
	for (size_t i = 1; i < std::size(order); ++i)
		QWidget::setTabOrder(order[i - 1], order[i]);
}

void ViewController::viewDidLoad()
{
	editing_ = new parvolo::desktop::FieldEditing(this);
	for (QLineEdit *field : { IPAddressField, HTTPField, RTSPField, UserField, DummyPassField, PassField })
		editing_->watch(field);
	connect(editing_, &parvolo::desktop::FieldEditing::didBeginEditing, this,
		&ViewController::controlTextDidBeginEditing);
	connect(editing_, &parvolo::desktop::FieldEditing::textDidChange, this,
		&ViewController::controlTextDidChange);
	connect(editing_, &parvolo::desktop::FieldEditing::tabCommand, this, &ViewController::insertTabCommand);
	// The RTSP port stays off until manual entry is on; UpdateRTSPFieldEnabled decides this
	// afterwards.
	RTSPField->setEnabled(false);

	clearButton->setEnabled(false);
	controlButton->setEnabled(false);
	setButton->setEnabled(false);
	cancelButton->setEnabled(false);

	tableView->setSelectionDelegate(this);
	tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
	tableView->horizontalHeader()->setSectionsMovable(false);
	// The last column (Audio) takes up any width beyond the fixed columns.
	tableView->horizontalHeader()->setStretchLastSection(true);
	tableView->setRowMenu(tableMenu);

	indicator->hide();
	PassField->hide();

	if (appDelegate_)
		appDelegate_->MainVC = this;
}

void ViewController::setRepresentedObject(Document *document)
{
	// Drops the old document's signals, so its list changes no longer rebuild this table.
	if (document_)
		disconnect(document_, nullptr, this, nullptr);
	document_ = document;
	if (appDelegate_)
		appDelegate_->representObject = document;
	if (document_)
		connect(document_, &Document::Data_1Changed, this, &ViewController::showDocumentRecords);
	// Runs even with a null document, which leaves the table empty.
	showDocumentRecords();
	binding_->setRecord(document_ ? document_->EditData() : CameraDataPtr());
}

void ViewController::showDocumentRecords()
{
	// The model reset clears the selection, so the selected row is noted before it and reselected
	// after it; -1 means none was selected.
	const int keep = tableView->selectedRow();
	tableModel_->setRecords(document_ ? document_->Data_1() : QList<CameraDataPtr>());
	if (keep >= 0)
		tableView->selectRowAlone(keep);
}

void ViewController::showEvent(QShowEvent *event)
{
	QWidget::showEvent(event);
	// Each show restarts the pooling, and the base handler runs first.
	viewDidAppear();
}

void ViewController::hideEvent(QHideEvent *event)
{
	viewWillDisappear();
	QWidget::hideEvent(event);
	LogTrace(QStringLiteral(">>>>>>>>>>>>>>>>>>>>"), "ViewController", 102, "viewDidDisappear()");
	// viewWillDisappear has already stopped the thread; this only leaves the flag false.
	isContinue = false;
	LogTrace(QStringLiteral("<<<<<<<<<<<<<<<<<<<<"), "ViewController", 105, "viewDidDisappear()");
}

void ViewController::viewDidAppear()
{
	// start() stops any running thread first, so repeated shows never leave two threads.
	pooling_->start();
	// The one-time setup repeats on later shows until a document is present, because isInitial is
	// cleared only after that check.
	if (!isInitial)
		return;

	CodecBox->setCurrentIndex(0);
	SetControlsEnabled(false);
	guideLabel->show();
	if (!document_)
		return;

	bool anyCamera = false;
	for (const CameraDataPtr &record : document_->Data_1())
		anyCamera = anyCamera || !record->IsCleared();
	isInitial = false;
	if (!anyCamera)
		return;
	guideLabel->hide();
	// Row 0 is selected even when the only camera is in another slot; for example, with a camera
	// only in slot 3, slot 0 is still loaded.
	tableView->selectRowAlone(0);
	selectedRow = tableView->selectedRow();
	FillFormFromSelection();
}

void ViewController::viewWillDisappear()
{
	LogTrace(QStringLiteral(">>>>>>>>>>>>>>>>>>>>"), "ViewController", 108, "viewWillDisappear()");
	isContinue = false;
	pooling_->stop();
	LogTrace(QStringLiteral("<<<<<<<<<<<<<<<<<<<<"), "ViewController", 111, "viewWillDisappear()");
}

void ViewController::SetControlsEnabled(bool flag)
{
	// Any earlier search result is dropped whenever the controls are switched on or off.
	searchedData.reset();
	IPAddressField->setEnabled(flag);
	HTTPField->setEnabled(flag);
	isManualEnable = flag;
	ManualSwitch->setEnabled(flag);
	for (QWidget *widget : std::initializer_list<QWidget *>{ ManualLabel, RTSPField, UserField, DummyPassField,
								  PassField, CodecBox, searchButton })
		widget->setEnabled(flag);
	// Control, Clear and Cancel always start off here; UpdateButtonStates turns them back on as
	// the record allows.
	controlButton->setEnabled(false);
	clearButton->setEnabled(false);
	setButton->setEnabled(flag);
	cancelButton->setEnabled(false);
	// The RTSP field is rechecked only when enabling; when disabling, the loop above has already
	// turned it off.
	if (flag)
		UpdateRTSPFieldEnabled();
}

void ViewController::UpdateRTSPFieldEnabled()
{
	if (document_)
		RTSPField->setEnabled(document_->EditData()->IsManual() == 1);
}

void ViewController::UpdateControlButton()
{
	if (!document_)
		return;
	const CameraDataPtr edit = document_->EditData();
	// Control needs a valid IPv4 address, an HTTP port in range and a non-empty address.
	controlButton->setEnabled(IsValidIPv4(edit->IPAddress()) == 1 && IsPortInRange(edit->HTTPPort()) &&
				  !edit->IPAddress().isEmpty());
}

void ViewController::UpdateButtonStates()
{
	if (document_ && document_->currentCamera()) {
		const bool same = document_->EditData()->IsSameSettings(*document_->currentCamera());
		// Set is only ever switched on here, never off, while Cancel follows the difference in
		// both directions.
		if (!same)
			setButton->setEnabled(true);
		cancelButton->setEnabled(!same);
	}
	UpdateControlButton();
	if (document_)
		clearButton->setEnabled(!document_->EditData()->IsCleared());
	UpdateRTSPFieldEnabled();
}

void ViewController::ReadFormIntoEditData()
{
	// Any edit makes Cancel available, even if the text ends up as before.
	cancelButton->setEnabled(true);
	if (document_ && document_->currentCamera() &&
	    !document_->EditData()->IsSameSettings(*document_->currentCamera()))
		setButton->setEnabled(true);
	if (document_)
		clearButton->setEnabled(!document_->EditData()->IsCleared());
	UpdateRTSPFieldEnabled();
	if (document_) {
		const CameraDataPtr edit = document_->EditData();
		edit->setIPAddress(parvolo::shell::FirstCharacters(IPAddressField->text(), 15));
		edit->setHTTPPort(parvolo::shell::FirstCharacters(HTTPField->text(), 5));
		edit->setRTSPPort(parvolo::shell::FirstCharacters(RTSPField->text(), 5));
	}
	UpdateControlButton();
}

void ViewController::CommitSlot(const CameraDataPtr &record, int index, bool store, bool keepEditing)
{
	if (store) {
		bool saved = true;
		if (document_) {
			// The list is fetched, changed at index and set back whole; an index outside the list
			// leaves the document unchanged.
			QList<CameraDataPtr> records = document_->Data_1();
			if (index >= 0 && index < records.size()) {
				records[index] = record->copy();
				document_->setData_1(records);
			}
		}
		if (!keepEditing && document_) {
			// Without keepEditing the edit record and current camera are reset before the save,
			// which writes the record argument and not EditData.
			document_->EditData()->Clear();
			document_->setCurrentCamera(nullptr);
		}
		if (document_)
			saved = saveSlot(index, *record);
		// Counted for every store, whether or not the save succeeded.
		DataUrl::shared().CountUpSettingState(index);
		if (!saved)
			parvolo::desktop::showAlert(window(),
				QStringLiteral("The camera settings could not be saved."),
				parvolo::desktop::AlertStyleCritical);
	}
	tableView->setEnabled(true);
	if (!keepEditing) {
		// Reselects the slot and reloads the form from the stored record.
		tableView->selectRowAlone(index);
		selectedRow = tableView->selectedRow();
		tableView->viewport()->update();
		FillFormFromSelection();
	} else {
		// keepEditing leaves the form's values in place and only re-enables the controls.
		SetControlsEnabled(true);
	}
	UpdateButtonStates();
	indicator->hide();
}

void ViewController::ClearForm()
{
	// Returns to the no-selection state: guide shown, empty mask, first stream, nothing selected,
	// controls off.
	guideLabel->show();
	PassField->hide();
	DummyPassField->clear();
	DummyPassField->show();
	CodecBox->setCurrentIndex(0);
	tableView->deselectAll();
	SetControlsEnabled(false);
}

void ViewController::MaskPassword()
{
	// An empty password gives an empty mask, so an empty field looks empty.
	DummyPassField->setText(PassField->text().isEmpty() ? QString() : kMask);
	PassField->hide();
	DummyPassField->show();
}

void ViewController::FillFormFromSelection()
{
	// Guards against a stale or -1 selectedRow, for example after a deselect.
	if (!document_ || selectedRow < 0 || selectedRow >= document_->Data_1().size())
		return;
	const CameraDataPtr slot = document_->Data_1().at(selectedRow);
	document_->setCurrentCamera(slot);
	tableView->selectRowAlone(selectedRow);
	const CameraDataPtr edit = document_->EditData();
	// No and Resolution are copied only here, not in LoadFormFrom.
	edit->Clear();
	guideLabel->hide();
	edit->setNo(slot->No());
	edit->setResolution(slot->Resolution());
	LoadFormFrom(slot);
}

void ViewController::LoadFormFrom(const CameraDataPtr &stored)
{
	const CameraDataPtr edit = document_->EditData();
	// Empty slots store the text "Unregistered", which the form shows as an empty field.
	edit->setIPAddress(stored->IPAddress() == QLatin1String("Unregistered") ? QString() : stored->IPAddress());
	edit->setHTTPPort(stored->HTTPPort());
	edit->setRTSPPort(stored->RTSPPort());
	edit->setIsManual(stored->IsManual());
	edit->setUser(stored->User());
	edit->setPasword(stored->Pasword());
	DummyPassField->setText(stored->Pasword().isEmpty() ? QString() : kMask);
	PassField->hide();
	DummyPassField->show();
	edit->setCodecNo(stored->CodecNo());
	// CodecNo counts from 1 and the box from 0: CodecNo 2 selects "Stream 2" at index 1.
	CodecBox->setCurrentIndex(int(stored->CodecNo()) - 1);
	// The snapshots are read from the widgets after the edit record has been loaded.
	previousIP = IPAddressField->text();
	previousHTTP = HTTPField->text();
	previousRTSP = RTSPField->text();
	previousUser = UserField->text();
	previousPass = PassField->text();
	SetControlsEnabled(true);
	UpdateButtonStates();
}

bool ViewController::saveSlot(int index, const CameraData &record)
{
	// Every write of the camera file starts with a fresh random IV, so the
	// file's bytes change exactly when the slot was written.
	const std::optional<QString> &path = document_->mydatapath();
	// A missing path or a file that cannot be opened both give nullopt.
	auto contents = [&path]() -> std::optional<QByteArray> {
		if (!path)
			return std::nullopt;
		QFile file(*path);
		if (!file.open(QIODevice::ReadOnly))
			return std::nullopt;
		return file.readAll();
	};
	const std::optional<QByteArray> before = contents();
	document_->saveData(index, record);
	const std::optional<QByteArray> after = contents();
	// Succeeds only when the file exists afterwards with changed bytes: no file before but a file
	// after counts as saved, while identical bytes count as a failure.
	return after && after != before;
}

bool ViewController::ShowConfirmAlert(const QString &message, int style)
{
	// Returns the alert's result with OK and Cancel buttons; style is passed through unchanged.
	return parvolo::desktop::showAlert(window(), message, style, parvolo::desktop::AlertButtons::OkCancel);
}
