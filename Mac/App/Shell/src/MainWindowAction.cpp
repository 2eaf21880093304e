// The main window's buttons and keys: Set, Search, Control, Manual, Clear,
// Cancel, the table's action and double click, and unhandled keys.
#include "parvolo/shell/ViewController.h"

#include "parvolo/shell/AddressText.h"
#include "parvolo/shell/CameraInquiry.h"

#include <parvolo/desktop/Alert.h>
#include <parvolo/desktop/UrlOpener.h>
#include <parvolo/model/AppLog.h>
#include <parvolo/search/SearchViewController.h>
#include <parvolo/storage/Document.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {

// The dummy password field shows this in place of a stored password, so the real password's length
// is never visible.
const QString kMask = QStringLiteral("\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF");

// What a result code of the registration inquiry leads to.
struct Outcome {
	int64_t confirmed;
	bool maskAtOnce;
	bool alert;
	int style;
	bool store;
	bool keepEditing;
};

Outcome outcomeOf(CGI_ERRCODE code)
{
	// For example, ConnectionFailed stores the record with an alert, and RTSPEmpty or
	// OMBRForbidden stores nothing, masks at once and keeps the form in editing.
	switch (code) {
	case CGI_ERRCODE::Connected:
	case CGI_ERRCODE::NotRunning:
		return { 0, false, false, 0, true, false };
	case CGI_ERRCODE::ConnectionFailed:
		return { 1, false, true, 0, true, false };
	case CGI_ERRCODE::UnknownCamera:
		return { 2, false, true, 2, true, false };
	case CGI_ERRCODE::RTSPEmpty:
	case CGI_ERRCODE::OMBRForbidden:
		return { 1, true, true, 2, false, true };
	default:
		return { 1, false, true, 2, true, false };
	}
}

} // namespace

void ViewController::clickSetButton()
{
	// Deferred until the click event has been fully handled.
	QTimer::singleShot(0, this, &ViewController::RegisterSlot);
}

void ViewController::RegisterSlot()
{
	// SET clicked while an entry the keyboard opened is still untouched.
	closeUntouchedPasswordEntry();
	// The slot is fixed here; the finish writes to it even if the table selection moves later.
	const int slot = selectedRow;
	// registering_ blocks a second Set run until EndRegistration clears it.
	if (!document_ || !document_->currentCamera() || slot < 0 || slot >= document_->Data_1().size() ||
	    registering_)
		return;
	registering_ = true;

	const CameraDataPtr edit = document_->EditData();
	// The run fills a new record, so a refused run leaves the edit data untouched.
	auto record = std::make_shared<CameraData>(CameraDataSt::init(edit->No()));
	record->setIPAddress(edit->IPAddress());
	record->setResolution(edit->Resolution());
	record->setCameraName(searchedData ? searchedData->CameraName() : QString());
	record->setHTTPPort(NormalizedPortText(edit->HTTPPort()));
	record->setRTSPPort(NormalizedPortText(edit->RTSPPort()));
	record->setUser(edit->User());
	// An empty password entry registers no password, whatever the edit data holds.
	record->setPasword(PassField->text().isEmpty() ? QString() : edit->Pasword());
	// Combo index 0 is codec number 1.
	record->setCodecNo(CodecBox->currentIndex() + 1);
	record->setIsManual(edit->IsManual());
	record->setIsConfirmed(1);

	DummyPassField->setText(record->Pasword().isEmpty() ? QString() : kMask);
	PassField->hide();
	DummyPassField->show();
	SetControlsEnabled(false);

	QString question;
	// Clearing a stored camera asks about deletion. Otherwise the stop question comes up when the
	// slot's driver state file reads as a number; ReadDriverState gives -1 when it does not.
	if (edit->IsCleared() && !document_->currentCamera()->IsCleared())
		question = QStringLiteral("Do you want to delete this camera?");
	else if (ReadDriverState(slot) != -1)
		question = QStringLiteral("This camera is in use. Do you want to stop camera and change the settings?");
	// Declining reloads the form from the selected slot and ends the run with nothing stored.
	if (!question.isEmpty() && !ShowConfirmAlert(question, 0)) {
		FillFormFromSelection();
		EndRegistration();
		return;
	}

	tableView->setEnabled(false);
	indicator->show();

	if (!IsPortInRange(record->HTTPPort())) {
		RefuseRegistration(QStringLiteral("Enter a number between 0 and 65535 for HTTP Port."));
		return;
	}
	if (record->IsManual() == 1) {
		if (!IsPortInRange(record->RTSPPort())) {
			RefuseRegistration(QStringLiteral("Enter a number between 0 and 65535 for RTSP Port."));
			return;
		}
	} else {
		// A camera that is not manual always gets RTSP port 554, whatever the field held.
		record->setRTSPPort(QStringLiteral("554"));
	}
	// An empty address is stored as "Unregistered" at once, with no inquiry and no alert.
	if (record->IPAddress().isEmpty()) {
		record->setIPAddress(QStringLiteral("Unregistered"));
		CommitSlot(record, slot, true, false);
		MaskPassword();
		EndRegistration();
		return;
	}
	if (IsValidIPv4(record->IPAddress()) != 1) {
		RefuseRegistration(QStringLiteral("Enter the IP Address in IPv4 format."));
		return;
	}
	record->setIPAddress(NormalizeIPv4(record->IPAddress()));
	// The result is handled on the main thread, against the slot captured above.
	ResumeOnMainThread(InquireForRegistration(record), this, [this, slot](const CameraResult &result) {
		ApplyRegistrationResult(result.record, slot, result.code);
	});
}

// Undoes the disabling done for the run, and ends the run with nothing stored.
void ViewController::RefuseRegistration(const QString &message)
{
	parvolo::desktop::showAlert(window(), message, parvolo::desktop::AlertStyleCritical);
	tableView->setEnabled(true);
	SetControlsEnabled(true);
	UpdateButtonStates();
	indicator->hide();
	MaskPassword();
	EndRegistration();
}

void ViewController::ApplyRegistrationResult(const CameraDataPtr &record, int index, CGI_ERRCODE code)
{
	const Outcome outcome = outcomeOf(code);
	// Only these three codes overwrite the 1 set in RegisterSlot. For example, UnknownCamera
	// stores 2, which the status refresh shows as "Unknown camera".
	if (code == CGI_ERRCODE::Connected || code == CGI_ERRCODE::NotRunning || code == CGI_ERRCODE::UnknownCamera)
		record->setIsConfirmed(outcome.confirmed);
	if (outcome.maskAtOnce)
		MaskPassword();
	// The finish runs in a later event-loop pass, after any masking above.
	QTimer::singleShot(0, this, [this, record, outcome, code, index]() {
		FinishRegistration(record, outcome.alert, code, outcome.style, index, outcome.store,
				   outcome.keepEditing);
	});
}

void ViewController::FinishRegistration(const CameraDataPtr &record, bool showAlert, CGI_ERRCODE code, int style,
					int index, bool store, bool keepEditing)
{
	// The codec box follows the returned record: codec 1 shows as index 0.
	CodecBox->setCurrentIndex(int(record->CodecNo()) - 1);
	if (document_) {
		const QList<CameraDataPtr> records = document_->Data_1();
		// Another slot holding the same camera stops the run before anything is stored or any
		// result alert is shown.
		for (int i = 0; i < records.size(); ++i) {
			// The slot this run registers, whatever the table shows now.
			if (i == index || !records[i]->IsSameCamera(*record))
				continue;
			parvolo::desktop::showAlert(window(), QStringLiteral("This camera is already registered."),
						    parvolo::desktop::AlertStyleCritical);
			tableView->setEnabled(true);
			indicator->hide();
			SetControlsEnabled(true);
			UpdateButtonStates();
			MaskPassword();
			EndRegistration();
			return;
		}
	}
	if (showAlert)
		parvolo::desktop::showAlert(window(), GetErrorMessage(code, true), style);
	CommitSlot(record, index, store, keepEditing);
	EndRegistration();
}

void ViewController::EndRegistration()
{
	registering_ = false;
	Q_EMIT registrationFinished();
}

void ViewController::SearchButtonClicked()
{
	SearchViewController search(window());
	search.delegate = this;
	// The port as the field shows it; any text that is not a number is 80.
	search.Port = ParseDecimal(HTTPField->text()).value_or(80);
	search.exec();
}

void ViewController::TableSelectedRowDidChanged()
{
	// Only a selection that has become empty is handled here.
	if (tableView->selectedRow() >= 0)
		return;
	selectedRow = -1;
	if (document_) {
		document_->EditData()->Clear();
		document_->setCurrentCamera(nullptr);
	}
	CodecBox->setCurrentIndex(0);
	DummyPassField->clear();
	SetControlsEnabled(false);
}

void ViewController::openCameraPage()
{
	const CameraDataPtr edit = document_->EditData();
	// StrictMode refuses malformed text, and an empty address leaves no host, so nothing opens.
	const QUrl url(QStringLiteral("http://") + edit->IPAddress() + QStringLiteral(":") + edit->HTTPPort(),
		       QUrl::StrictMode);
	if (url.isValid() && !url.host().isEmpty())
		parvolo::desktop::openUrl(url);
}

void ViewController::doubleClick()
{
	// A double click opens the page only when the Control button is enabled.
	if (selectedRow >= 0 && controlButton->isEnabled() && document_)
		openCameraPage();
}

void ViewController::clickControl()
{
	LogDebug(QStringLiteral("a"), "MainWindowAction", 57, "clickControl(_:)");
	if (selectedRow >= 0) {
		LogDebug(QStringLiteral("b"), "MainWindowAction", 59, "clickControl(_:)");
		if (!document_) {
			LogDebug(QStringLiteral("c"), "MainWindowAction", 61, "clickControl(_:)");
			return;
		}
		const CameraDataPtr edit = document_->EditData();
		const QUrl url(QStringLiteral("http://") + edit->IPAddress() + QStringLiteral(":") + edit->HTTPPort(),
			       QUrl::StrictMode);
		if (!url.isValid() || url.host().isEmpty()) {
			LogDebug(QStringLiteral("d"), "MainWindowAction", 65, "clickControl(_:)");
			return;
		}
		LogDebug(QStringLiteral("e"), "MainWindowAction", 68, "clickControl(_:)");
		parvolo::desktop::openUrl(url);
	}
	LogDebug(QStringLiteral("f"), "MainWindowAction", 71, "clickControl(_:)");
}

void ViewController::clickManual()
{
	UpdateButtonStates();
}

void ViewController::clickClear()
{
	if (document_)
		document_->EditData()->Clear();
	CodecBox->setCurrentIndex(0);
	controlButton->setEnabled(false);
	clearButton->setEnabled(false);
	RTSPField->setEnabled(false);
	searchedData.reset();
	DummyPassField->clear();
	DummyPassField->show();
	PassField->hide();
	// The previous texts are the fallback that LimitFieldText restores for over-long input, so
	// after a Clear the fallback is empty. Cancel stays enabled only when the stored camera can be
	// reloaded.
	if (!document_ || !document_->currentCamera())
		return;
	if (document_->currentCamera()->IsCleared()) {
		cancelButton->setEnabled(false);
	} else {
		cancelButton->setEnabled(true);
		previousIP.clear();
		previousHTTP.clear();
		previousRTSP.clear();
		previousUser.clear();
		previousPass.clear();
		if (QWidget *focus = window()->focusWidget())
			focus->clearFocus();
	}
}

void ViewController::clickCancel()
{
	if (!document_ || !document_->currentCamera())
		return;
	// The form is loaded again from the slot's stored record.
	const CameraDataPtr stored = document_->currentCamera();
	const CameraDataPtr edit = document_->EditData();
	searchedData.reset();
	edit->Clear();
	LoadFormFrom(stored);
	if (QWidget *focus = window()->focusWidget())
		focus->clearFocus();
}

void ViewController::keyPressEvent(QKeyEvent *event)
{
	// Accepted first, so no key reaches the parent widget.
	event->accept();
	// A key that a text field leaves unhandled (an arrow up or down, a
	// function key) is still the field's: typing in a field never moves
	// the selection.
	if (qobject_cast<QLineEdit *>(QApplication::focusWidget()))
		return;
	switch (event->key()) {
	case Qt::Key_Escape:		// the cancel command: consumed, nothing happens
	case Qt::Key_Return:
	case Qt::Key_Enter:
	case Qt::Key_Tab:
	case Qt::Key_Backspace:
	case Qt::Key_Left:
	case Qt::Key_Right:
	case Qt::Key_Shift:
	case Qt::Key_Control:
	case Qt::Key_Alt:
	case Qt::Key_Meta:
		return;
	default:
		break;
	}
	// A Set run keeps its slot: no key may move the selection then.
	if (registering_ || !tableView->isEnabled())
		return;
	// Any other key, such as a letter typed outside the fields, selects row 0 and loads it into
	// the form.
	tableView->selectRowAlone(0);
	selectedRow = 0;
	FillFormFromSelection();
}
