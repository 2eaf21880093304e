#include <parvolo/camera/Quadel.h>

#include "FillRules.h"
#include "GroupFetch.h"

using namespace parvolo::detail;

namespace {

// No stream mode test; a camera that does not report its power is taken
// to be in standby.
CGI_ERRCODE commonTests(const CameraData &record, const InquiryAnswers &answers)
{
	if (PresentAndNot(answers, CodecKey(QStringLiteral("ImageCodec"), record), QStringLiteral("h264")))
		return CGI_ERRCODE::UnsupportedCodec;
	if (answers.value(QStringLiteral("Power")) == QLatin1String("on"))
		return CGI_ERRCODE::Connected;
	return CGI_ERRCODE::CameraStandBy;
}

CGI_ERRCODE fillForSet(CameraData &record, const InquiryAnswers &answers)
{
	// This family streams H.264 on its second stream.
	if (record.CodecNo() == 1)
		record.setCodecNo(2);
	// The port of the stream in use.
	if (auto stop = TakeModelAndPort(record, answers, CodecKey(QStringLiteral("RTSPPort"), record)))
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

Quadel::Quadel(std::shared_ptr<const HTTPClient> httpClient)
	: CommandList{QueryCommands::system, QueryCommands::network, QueryCommands::camera},
	  _httpClient(std::move(httpClient))
{
}

QFuture<CameraResult> Quadel::run_set(CameraDataPtr record)
{
	return RunFamilyOperation(std::move(record), CommandList, _httpClient, fillForSet);
}

QFuture<CameraResult> Quadel::run_pool(CameraDataPtr record)
{
	return RunFamilyOperation(std::move(record), CommandList, _httpClient, fillForPool);
}
