#pragma once

#include <parvolo/camera/QueryCommands.h>
#include <parvolo/model/CameraData.h>

#include <optional>

// Fill rules that several camera families share.
namespace parvolo::detail {

// key followed by the record's CodecNo as it stands now.
QString CodecKey(const QString &key, const CameraData &record);

// Lower-cased, then the first character upper-cased: "oFF" -> "Off".
QString Capitalised(const QString &value);

// "1920×1080/59.94" from ImageSize and FrameRate with the codec suffix, or
// nothing when either key is missing.
std::optional<QString> SizeFramerateText(const InquiryAnswers &answers, const CameraData &record);

// run_set keeps SizeFramerate when the keys are missing; run_pool empties it.
void FillSizeFramerateForSet(CameraData &record, const InquiryAnswers &answers);
void FillSizeFramerateForPool(CameraData &record, const InquiryAnswers &answers);

// Sets the record's field from a key that is present.
void TakeIfPresent(const InquiryAnswers &answers, const QString &key,
		   void (CameraData::*setter)(const QString &), CameraData &record);

// Audio from a key that is present, in capitalised form.
void TakeAudioIfPresent(const InquiryAnswers &answers, const QString &key, CameraData &record);

// Present and not equal to value (an absent key passes).
bool PresentAndNot(const InquiryAnswers &answers, const QString &key, const QString &value);

// The camera's RTSP port as the stream address may use it: decimal digits
// only, 0 to 65535. Anything else counts as no port at all, so a value such
// as "554@elsewhere" can never move the stream (and the credentials in its
// address) to another host.
std::optional<QString> RtspPortFrom(const InquiryAnswers &answers, const QString &key);

} // namespace parvolo::detail
