#include "FillRules.h"

namespace parvolo::detail {

QString CodecKey(const QString &key, const CameraData &record)
{
	return key + QString::number(record.CodecNo());
}

QString Capitalised(const QString &value)
{
	QString text = value.toLower();
	if (text.isEmpty())
		return text;
	// Like a word's capitalisation: the first character, surrogate pairs
	// included, goes to upper case.
	const qsizetype first = text[0].isHighSurrogate() && text.size() > 1 ? 2 : 1;
	return text.left(first).toUpper() + text.mid(first);
}

std::optional<QString> SizeFramerateText(const InquiryAnswers &answers, const CameraData &record)
{
	const auto size = answers.find(CodecKey(QStringLiteral("ImageSize"), record));
	const auto rate = answers.find(CodecKey(QStringLiteral("FrameRate"), record));
	if (size == answers.end() || rate == answers.end())
		return std::nullopt;
	QString sizeText = *size;
	sizeText.replace(u',', QChar(0x00D7));
	QString rateText = *rate;
	rateText.replace(u'_', u'.');
	rateText.remove(u'p');
	return sizeText + u'/' + rateText;
}

void FillSizeFramerateForSet(CameraData &record, const InquiryAnswers &answers)
{
	if (auto text = SizeFramerateText(answers, record))
		record.setSizeFramerate(*text);
}

void FillSizeFramerateForPool(CameraData &record, const InquiryAnswers &answers)
{
	record.setSizeFramerate(SizeFramerateText(answers, record).value_or(QString()));
}

void TakeIfPresent(const InquiryAnswers &answers, const QString &key,
		   void (CameraData::*setter)(const QString &), CameraData &record)
{
	auto it = answers.find(key);
	if (it != answers.end())
		(record.*setter)(*it);
}

void TakeAudioIfPresent(const InquiryAnswers &answers, const QString &key, CameraData &record)
{
	auto it = answers.find(key);
	if (it != answers.end())
		record.setAudio(Capitalised(*it));
}

bool PresentAndNot(const InquiryAnswers &answers, const QString &key, const QString &value)
{
	auto it = answers.find(key);
	return it != answers.end() && *it != value;
}

std::optional<QString> RtspPortFrom(const InquiryAnswers &answers, const QString &key)
{
	auto it = answers.find(key);
	if (it == answers.end() || it->isEmpty())
		return std::nullopt;
	for (QChar c : *it)
		if (c < u'0' || c > u'9')
			return std::nullopt;
	bool ok = false;
	const qulonglong port = it->toULongLong(&ok);
	if (!ok || port > 65535)
		return std::nullopt;
	return *it;
}

std::optional<CGI_ERRCODE> TakeModelAndPort(CameraData &record, const InquiryAnswers &answers,
					    const QString &portKey)
{
	if (answers.isEmpty() || !answers.contains(QStringLiteral("ModelName")))
		return CGI_ERRCODE::UnknownCamera;
	record.setModelName(answers.value(QStringLiteral("ModelName")));
	if (!record.IsManual()) {
		auto port = RtspPortFrom(answers, portKey);
		if (!port)
			return CGI_ERRCODE::RTSPEmpty;
		record.setRTSPPort(*port);
	}
	return std::nullopt;
}

void FillReportedFieldsForSet(CameraData &record, const InquiryAnswers &answers, const QString &nameKey,
			      const QString &audioKey)
{
	TakeIfPresent(answers, nameKey, &CameraData::setCameraName, record);
	FillSizeFramerateForSet(record, answers);
	TakeAudioIfPresent(answers, audioKey, record);
}

void FillReportedFieldsForPool(CameraData &record, const InquiryAnswers &answers, const QString &nameKey,
			       const QString &audioKey)
{
	TakeIfPresent(answers, nameKey, &CameraData::setCameraName, record);
	FillSizeFramerateForPool(record, answers);
	TakeAudioIfPresent(answers, audioKey, record);
}

CGI_ERRCODE StreamCodecPowerTests(const CameraData &record, const InquiryAnswers &answers,
				  bool streamDisabled)
{
	if (streamDisabled)
		return CGI_ERRCODE::RTSPDisabled;
	if (PresentAndNot(answers, CodecKey(QStringLiteral("ImageCodec"), record), QStringLiteral("h264")))
		return CGI_ERRCODE::UnsupportedCodec;
	if (PresentAndNot(answers, QStringLiteral("Power"), QStringLiteral("on")))
		return CGI_ERRCODE::CameraStandBy;
	return CGI_ERRCODE::Connected;
}

} // namespace parvolo::detail
