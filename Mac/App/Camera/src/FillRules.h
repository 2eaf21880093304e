#pragma once

#include <parvolo/camera/CgiErrorCode.h>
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

// The first steps of a registration: the ModelName, then, unless the record
// is manual, the RTSP port from portKey. Gives UnknownCamera when no answer
// names the model, RTSPEmpty when the port is missing or unusable, and
// nothing when the registration goes on.
std::optional<CGI_ERRCODE> TakeModelAndPort(CameraData &record, const InquiryAnswers &answers,
					    const QString &portKey);

// The camera name, SizeFramerate and Audio, in that order, from the keys the
// family reports them under.
void FillReportedFieldsForSet(CameraData &record, const InquiryAnswers &answers, const QString &nameKey,
			      const QString &audioKey);
void FillReportedFieldsForPool(CameraData &record, const InquiryAnswers &answers, const QString &nameKey,
			       const QString &audioKey);

// The tests in their order: RTSPDisabled when streamDisabled, UnsupportedCodec
// when the record's codec is reported and not H.264, CameraStandBy when the
// power is reported and not on, else Connected.
CGI_ERRCODE StreamCodecPowerTests(const CameraData &record, const InquiryAnswers &answers,
				  bool streamDisabled);

} // namespace parvolo::detail
