// The main window's field, table, menu and window callbacks.
#include "parvolo/shell/ViewController.h"

#include "CharacterCount.h"
#include "KeptPassword.h"

#include <parvolo/desktop/Alert.h>
#include <parvolo/desktop/FieldEditing.h>
#include <parvolo/storage/DataUrl.h>
#include <parvolo/storage/Document.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The dummy password field shows this in place of a stored password.
const QString kMask = QStringLiteral("\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF");

} // namespace

void ViewController::controlTextDidChange(QLineEdit *)
{
	if (!document_)
		return;
	const CameraDataPtr edit = document_->EditData();
	// The searched camera is forgotten as soon as the address no longer matches it, for example
	// after one digit is edited.
	if (searchedData && searchedData->IPAddress() != edit->IPAddress())
		searchedData.reset();
	// Limits are counted in characters: 15 for the address, 5 for each port, 64 for user and
	// password.
	LimitFieldText(IPAddressField, 15, "IPAddress", previousIP);
	LimitFieldText(HTTPField, 5, "HTTPPort", previousHTTP);
	LimitFieldText(RTSPField, 5, "RTSPPort", previousRTSP);
	LimitFieldText(UserField, 64, "User", previousUser);
	LimitFieldText(PassField, 64, "Pasword", previousPass);
	ReadFormIntoEditData();
}

void ViewController::LimitFieldText(QLineEdit *field, int maximum, const char *property, QString &previous)
{
	using namespace parvolo::shell;
	const CameraDataPtr edit = document_->EditData();
	const QString text = field->text();
	// For example, with maximum 5 and previous "12345", typing "6" at the front gives "612345"
	// with the cursor at 1. The field goes back to "12345" with the cursor at 0. Typed at the end,
	// the cursor is at 6 and goes to 5.
	if (CharacterCount(text) > maximum) {
		// Positions in characters, so the cursor never lands inside one.
		const qsizetype cursor = CharacterCount(text, field->cursorPosition());
		const bool editing = editing_->isEditing(field) || field->hasFocus();
		field->setText(previous);
		// The record keeps what the field shows, not the refused text.
		edit->setProperty(property, previous);
		// When the cursor is at the maximum, it is left where setText put it, at the end.
		if (editing && cursor != maximum)
			field->setCursorPosition(int(UnitIndex(previous, std::max<qsizetype>(0, cursor - 1))));
		return;
	}
	// Within the limit, the field shows the record's value, and that value becomes the fallback.
	const QString bound = edit->property(property).toString();
	if (field->text() != bound)
		field->setText(bound);
	previous = bound;
}

void ViewController::controlTextDidBeginEditing(QLineEdit *field)
{
	// An open, editable password entry is left alone. Otherwise an empty password entry gives way
	// to the blank dummy.
	if ((field == PassField || field == DummyPassField) && field->isEnabled() && !field->isReadOnly())
		return;
	if (PassField->text().isEmpty()) {
		PassField->hide();
		DummyPassField->clear();
		DummyPassField->show();
	}
}

void ViewController::insertTabCommand(QLineEdit *field)
{
	if (field != UserField)
		return;
	// Tab from User opens the emptied entry. The password is kept first, and Cancel is enabled
	// when the edit data holds a password.
	keptPassword_->keep();
	DummyPassField->hide();
	PassField->clear();
	PassField->show();
	if (document_ && !document_->EditData()->Pasword().isEmpty())
		cancelButton->setEnabled(true);
}

void ViewController::passwordEntryOpening(Qt::FocusReason reason)
{
	// A click asks for a new password, the way to clear one on purpose;
	// the keyboard may only be passing by.
	if (reason == Qt::MouseFocusReason)
		keptPassword_->forget();
	else
		keptPassword_->keep();
}

void ViewController::focusMoved(QWidget *from, QWidget *to)
{
	// The focus leaving for another widget, not the window losing it: a
	// user may go to another program for the password and come back.
	if (from == PassField && to)
		closeUntouchedPasswordEntry();
}

void ViewController::closeUntouchedPasswordEntry()
{
	// An entry that the form has hidden since (a reload, Clear) no longer
	// stands for the kept password.
	if (PassField->isHidden()) {
		// restore is skipped, so a hidden entry never gets the old password back.
		keptPassword_->forget();
		return;
	}
	// A restored password is masked again in the dummy field.
	if (keptPassword_->restore())
		MaskPassword();
}

void ViewController::comboBoxSelectionDidChange(int index)
{
	if (document_)
		document_->EditData()->setCodecNo(index + 1);
	ReadFormIntoEditData();
}

bool ViewController::shouldSelectRow(parvolo::desktop::SelectionTableView *, int row)
{
	// The form is filled for the new row before the table moves its selection.
	selectedRow = row;
	FillFormFromSelection();
	return true;
}

bool ViewController::selectionShouldChange(parvolo::desktop::SelectionTableView *table)
{
	// With the command key held, only the clicked row is selected. Returning false stops the table
	// from extending the selection.
	if (!parvolo::desktop::SelectionTableView::commandHeld(QApplication::keyboardModifiers()))
		return true;
	if (table->clickedRow() >= 0) {
		table->selectRowAlone(table->clickedRow());
		selectedRow = table->selectedRow();
		FillFormFromSelection();
	}
	return false;
}

bool ViewController::windowShouldClose()
{
	// A close needs no question when no slot is being edited or the edit data matches the stored
	// camera.
	if (!document_ || !document_->currentCamera() ||
	    document_->EditData()->IsSameSettings(*document_->currentCamera()))
		return true;
	return ShowConfirmAlert(QStringLiteral("Do you want to discard the changes?"), 0);
}

bool ViewController::windowShouldClose(QWidget *)
{
	// Remembered so that the window's closeEvent does not ask a second time.
	closeApproved_ = windowShouldClose();
	return closeApproved_;
}

QWidget *ViewController::viewWindow() const
{
	// A hidden view has no window to offer.
	return isVisible() ? window() : nullptr;
}

void ViewController::menuWillOpen()
{
	// A Set run keeps its slot: the menu may not move the selection then.
	if (registering_)
		return;
	const int remembered = selectedRow;
	// A negative clicked row changes nothing. The form is reloaded only when the row differs, so
	// edits in the same row survive the menu.
	const int clicked = tableView->clickedRow();
	if (clicked < 0)
		return;
	tableView->selectRowAlone(clicked);
	selectedRow = tableView->selectedRow();
	if (remembered != clicked)
		FillFormFromSelection();
}

void ViewController::menu_delete()
{
	if (registering_ || selectedRow < 0 || !document_ || selectedRow >= document_->Data_1().size())
		return;
	if (!ShowConfirmAlert(QStringLiteral("Do you want to delete this camera?"), 0))
		return;
	// The slot's record is cleared in place, marked "Unregistered" and saved. The setting-state
	// count goes up even when saving fails, and the alert comes after the form has been reset.
	const CameraDataPtr slot = document_->Data_1().at(selectedRow);
	slot->Clear();
	slot->setIPAddress(QStringLiteral("Unregistered"));
	searchedData.reset();
	const bool saved = saveSlot(selectedRow, *slot);
	DataUrl::shared().CountUpSettingState(selectedRow);
	document_->EditData()->Clear();
	CodecBox->setCurrentIndex(0);
	SetControlsEnabled(true);
	DummyPassField->clear();
	DummyPassField->show();
	PassField->hide();
	if (!saved)
		parvolo::desktop::showAlert(window(), QStringLiteral("The camera settings could not be saved."),
					    parvolo::desktop::AlertStyleCritical);
}

void ViewController::DidSelectCamera(const CameraDataPtr &camera)
{
	// Replaced before the null check, so a null camera still leaves a new empty searched record.
	searchedData = std::make_shared<CameraData>(CameraDataSt::init(1));
	if (!document_ || !camera)
		return;
	const CameraDataPtr edit = document_->EditData();
	// The searched record keeps the address, which controlTextDidChange compares, and the name,
	// which RegisterSlot copies.
	searchedData->setIPAddress(camera->IPAddress());
	edit->setIPAddress(camera->IPAddress());
	searchedData->setCameraName(camera->CameraName());
	edit->setCameraName(camera->CameraName());
	edit->setDefaultGW(camera->DefaultGW());
	edit->setMacAddr(camera->MacAddr());
	edit->setSubnetMask(camera->SubnetMask());
	UpdateButtonStates();
}
