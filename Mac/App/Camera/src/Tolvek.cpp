#include <parvolo/camera/Tolvek.h>

#include "FillRules.h"
#include "GroupFetch.h"

using namespace parvolo::detail;

namespace {

// Only a camera that reports its RTSP server is tested for stream mode.
bool streamDisabled(const InquiryAnswers &answers)
{
	if (!answers.contains(QStringLiteral("RTSPServer")))
		return false;
	return PresentAndNot(answers, QStringLiteral("StreamMode"), QStringLiteral("rtsp")) ||
	       answers.value(QStringLiteral("RTSPServer")) != QLatin1String("on");
}

CGI_ERRCODE commonTests(const CameraData &record, const InquiryAnswers &answers)
{
	if (streamDisabled(answers))
		return CGI_ERRCODE::RTSPDisabled;
	if (PresentAndNot(answers, CodecKey(QStringLiteral("ImageCodec"), record), QStringLiteral("h264")))
		return CGI_ERRCODE::UnsupportedCodec;
	if (PresentAndNot(answers, QStringLiteral("Power"), QStringLiteral("on")))
		return CGI_ERRCODE::CameraStandBy;
	return CGI_ERRCODE::Connected;
}

CGI_ERRCODE fillForSet(CameraData &record, const InquiryAnswers &answers)
{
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

Tolvek::Tolvek(std::shared_ptr<const HTTPClient> httpClient)
	: CommandList{QueryCommands::system, QueryCommands::network, QueryCommands::camera,
		      QueryCommands::stream},
	  _httpClient(std::move(httpClient))
{
}

QFuture<CameraResult> Tolvek::run_set(CameraDataPtr record)
{
	return RunFamilyOperation(std::move(record), CommandList, _httpClient, fillForSet);
}

QFuture<CameraResult> Tolvek::run_pool(CameraDataPtr record)
{
	return RunFamilyOperation(std::move(record), CommandList, _httpClient, fillForPool);
}
