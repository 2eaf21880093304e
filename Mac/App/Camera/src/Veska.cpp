#include <parvolo/camera/Veska.h>

#include "FillRules.h"
#include "GroupFetch.h"

using namespace parvolo::detail;

namespace {

CGI_ERRCODE commonTests(const CameraData &record, const InquiryAnswers &answers)
{
	if (PresentAndNot(answers, QStringLiteral("StreamMode"), QStringLiteral("rtsp")))
		return CGI_ERRCODE::RTSPDisabled;
	if (PresentAndNot(answers, CodecKey(QStringLiteral("ImageCodec"), record), QStringLiteral("h264")))
		return CGI_ERRCODE::UnsupportedCodec;
	if (PresentAndNot(answers, QStringLiteral("Power"), QStringLiteral("on")))
		return CGI_ERRCODE::CameraStandBy;
	return CGI_ERRCODE::Connected;
}

CGI_ERRCODE fillForSet(CameraData &record, const InquiryAnswers &answers)
{
	// The third stream is not offered by this family: use the first.
	if (record.CodecNo() == 3)
		record.setCodecNo(1);
	if (answers.isEmpty() || !answers.contains(QStringLiteral("ModelName")))
		return CGI_ERRCODE::UnknownCamera;
	record.setModelName(answers.value(QStringLiteral("ModelName")));
	if (!record.IsManual()) {
		auto port = RtspPortFrom(answers, QStringLiteral("RTSPPort"));
		if (!port)
			return CGI_ERRCODE::RTSPEmpty;
		record.setRTSPPort(*port);
	}
	TakeIfPresent(answers, QStringLiteral("CameraName"), &CameraData::setCameraName, record);
	FillSizeFramerateForSet(record, answers);
	TakeAudioIfPresent(answers, QStringLiteral("AudioIn"), record);
	return commonTests(record, answers);
}

CGI_ERRCODE fillForPool(CameraData &record, const InquiryAnswers &answers)
{
	TakeIfPresent(answers, QStringLiteral("CameraName"), &CameraData::setCameraName, record);
	FillSizeFramerateForPool(record, answers);
	TakeAudioIfPresent(answers, QStringLiteral("AudioIn"), record);
	return commonTests(record, answers);
}

} // namespace

Veska::Veska(std::shared_ptr<const HTTPClient> httpClient)
	: CommandList{QueryCommands::system, QueryCommands::network, QueryCommands::camera,
		      QueryCommands::stream, QueryCommands::codec_config},
	  _httpClient(std::move(httpClient))
{
}

QFuture<CameraResult> Veska::run_set(CameraDataPtr record)
{
	return RunFamilyOperation(std::move(record), CommandList, _httpClient, fillForSet);
}

QFuture<CameraResult> Veska::run_pool(CameraDataPtr record)
{
	return RunFamilyOperation(std::move(record), CommandList, _httpClient, fillForPool);
}
