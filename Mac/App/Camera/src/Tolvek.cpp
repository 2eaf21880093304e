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

CGI_ERRCODE fillForSet(CameraData &record, const InquiryAnswers &answers)
{
	if (auto stop = TakeModelAndPort(record, answers, QStringLiteral("RTSPPort")))
		return *stop;
	FillReportedFieldsForSet(record, answers, QStringLiteral("CameraName"), QStringLiteral("AudioIn"));
	return StreamCodecPowerTests(record, answers, streamDisabled(answers));
}

CGI_ERRCODE fillForPool(CameraData &record, const InquiryAnswers &answers)
{
	FillReportedFieldsForPool(record, answers, QStringLiteral("CameraName"), QStringLiteral("AudioIn"));
	return StreamCodecPowerTests(record, answers, streamDisabled(answers));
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
