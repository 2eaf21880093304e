// Status polling and the refresh of the slots' rows.
#include "parvolo/shell/ViewController.h"

#include "parvolo/shell/AddressText.h"
#include "parvolo/shell/CameraInquiry.h"

#include <parvolo/storage/DataUrl.h>
#include <parvolo/storage/Document.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTextStream>

void ViewController::RefreshAllStatus()
{
	// Emitted even when there is no document.
	Q_EMIT statusRefreshStarted();
	if (!document_)
		return;
	const QList<CameraDataPtr> records = document_->Data_1();
	for (int index = 0; index < records.size(); ++index) {
		// isContinue is read before each slot, so clearing it stops the loop midway.
		if (!isContinue)
			return;
		// Each inquiry works on a copy, so the slot's record changes only in UpdateSlotRow.
		RefreshSlotStatus(records[index]->copy(), index);
	}
}

void ViewController::RefreshSlotStatus(const CameraDataPtr &copy, int index)
{
	// Empty and "Unregistered" slots are skipped and keep the status they already show.
	if (copy->IPAddress().isEmpty() || copy->IPAddress() == QLatin1String("Unregistered"))
		return;
	// The slot is looked up when the status is written, in case the list has become shorter.
	auto slotRecord = [this, index]() -> CameraDataPtr {
		if (!document_ || index >= document_->Data_1().size())
			return nullptr;
		return document_->Data_1().at(index);
	};
	// IsConfirmed 2 shows "Unknown camera" and any other non-zero value shows "Not Confirmed"; no
	// inquiry is made for either.
	if (copy->IsConfirmed() != 0) {
		if (CameraDataPtr slot = slotRecord())
			slot->setStatus(copy->IsConfirmed() == 2 ? QStringLiteral("Unknown camera")
								 : QStringLiteral("Not Confirmed"));
		return;
	}
	const int64_t state = ReadDriverState(index);
	QTextStream(stdout) << "\"Driver Stat: \" " << state << Qt::endl;
	// For example, state 0 shows "On stream" and state 2 adds "Mute". State 1 or -1 falls through
	// to the inquiry.
	if (state >= 0 && (state & 1) == 0) {
		if (CameraDataPtr slot = slotRecord()) {
			slot->setStatus(QStringLiteral("On stream"));
			if (state & 2)
				slot->setAudio(QStringLiteral("Mute"));
		}
		Q_EMIT slotStatusUpdated(index);
		return;
	}
	// The record asked about, kept apart from the one the inquiry fills,
	// so a late answer can be matched against the slot's camera.
	const CameraDataPtr asked = copy->copy();
	ResumeOnMainThread(InquireStatus(copy), this, [this, state, index, asked](const CameraResult &result) {
		PostSlotStatus(state, index, result.record, result.code, asked);
	});
}

void ViewController::PostSlotStatus(int64_t state, int index, const CameraDataPtr &returned, CGI_ERRCODE code,
				    const CameraDataPtr &asked)
{
	// State 1 or 3 shows "Connection refused" whatever the code was; -1 takes the code's message.
	const QString text = state >= 0 && (state & 1) ? QStringLiteral("Connection refused") : GetErrorMessage(code, false);
	// Queued, so the row is updated in a later event-loop pass.
	QMetaObject::invokeMethod(this, [this, index, returned, text, asked]() {
		UpdateSlotRow(index, returned, text, asked);
	}, Qt::QueuedConnection);
}

void ViewController::UpdateSlotRow(int index, const CameraDataPtr &returned, const QString &text,
				   const CameraDataPtr &asked)
{
	if (!document_ || index >= document_->Data_1().size())
		return;
	const CameraDataPtr slot = document_->Data_1().at(index);
	// A slot emptied or given another camera while the inquiry ran keeps
	// what it shows now.
	if (slot->IsCleared() || !slot->IsSameCamera(*asked))
		return;
	// Only non-empty returned values replace what the slot shows.
	if (returned) {
		if (!returned->CameraName().isEmpty())
			slot->setCameraName(returned->CameraName());
		if (!returned->SizeFramerate().isEmpty())
			slot->setSizeFramerate(returned->SizeFramerate());
	}
	slot->setStatus(text);
	QString audio = returned ? returned->Audio().toLower() : QString();
	// For example, "MUTE" becomes "Mute".
	if (!audio.isEmpty()) {
		audio[0] = audio[0].toUpper();
		slot->setAudio(audio);
	}
	Q_EMIT slotStatusUpdated(index);
}

int64_t ViewController::ReadDriverState(int64_t index)
{
	// Slot index 0 reads "ZULState1" in the data directory.
	const QString name = QStringLiteral("ZULState") + QString::number(index + 1);
	QFile file(QDir(DataUrl::shared().GetMyDataUrl()).filePath(name));
	if (!file.open(QIODevice::ReadOnly))
		return -1;
	const QByteArray bytes = file.readAll();
	file.close();
	QStringDecoder decoder(QStringDecoder::Utf8);
	QString text = decoder.decode(bytes);
	// A missing file, bytes that are not valid UTF-8, an empty file or text that is not a number
	// all give -1.
	if (decoder.hasError())
		text.clear();
	if (text.isEmpty())
		return -1;
	return ParseDecimal(text).value_or(-1);
}
