#include <parvolo/camera/Veska.h>

#include "FillRules.h"
#include "GroupFetch.h"

using namespace parvolo::detail;

namespace {

CGI_ERRCODE commonTests(const CameraData &record, const InquiryAnswers &answers)
{
	return StreamCodecPowerTests(
		record, answers, PresentAndNot(answers, QStringLiteral("StreamMode"), QStringLiteral("rtsp")));
}

CGI_ERRCODE fillForSet(CameraData &record, const InquiryAnswers &answers)
{
	// The third stream is not offered by this family: use the first.
	if (record.CodecNo() == 3)
		record.setCodecNo(1);
	if (auto stop = TakeModelAndPort(record, answers, QStringLiteral("RTSPPort")))
		return *stop;
	FillReportedFieldsForSet(record, answers, QStringLiteral("CameraName"), QStringLiteral("AudioIn"));
	return commonTests(record, answers);
}

CGI_ERRCODE fillForPool(CameraData &record, const InquiryAnswers &answers)
{
	FillReportedFieldsForPool(record, answers, QStringLiteral("CameraName"), QStringLiteral("AudioIn"));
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
