#include <parvolo/camera/Corvik_Daskel.h>

#include "FillRules.h"
#include "GroupFetch.h"

#include <parvolo/model/AppLog.h>

using namespace parvolo::detail;

namespace {

const char *kSource = "Corvik_Daskel";
const char *kFunction = "run_set(_:)";

CGI_ERRCODE commonTests(const CameraData &record, const InquiryAnswers &answers)
{
	return StreamCodecPowerTests(
		record, answers, PresentAndNot(answers, QStringLiteral("StreamMode"), QStringLiteral("rtsp")));
}

CGI_ERRCODE fillForSet(CameraData &record, const InquiryAnswers &answers)
{
	if (record.CodecNo() == 3)
		record.setCodecNo(1);
	if (answers.isEmpty() || !answers.contains(QStringLiteral("ModelName")))
		return CGI_ERRCODE::UnknownCamera;
	const QString model = answers.value(QStringLiteral("ModelName"));
	LogDebug(QStringLiteral("ModelName: ") + model, kSource, 34, kFunction);
	record.setModelName(model);
	LogDebug(QString::number(record.IsManual()), kSource, 36, kFunction);
	if (!record.IsManual()) {
		LogDebug(QStringLiteral("RTSP Auto"), kSource, 38, kFunction);
		auto port = RtspPortFrom(answers, QStringLiteral("RTSPPort"));
		if (!port)
			return CGI_ERRCODE::RTSPEmpty;
		LogDebug(*port, kSource, 42, kFunction);
		record.setRTSPPort(*port);
	}
	FillReportedFieldsForSet(record, answers, QStringLiteral("NetworkCameraName"), QStringLiteral("AudioIn"));
	return commonTests(record, answers);
}

CGI_ERRCODE fillForPool(CameraData &record, const InquiryAnswers &answers)
{
	FillReportedFieldsForPool(record, answers, QStringLiteral("NetworkCameraName"), QStringLiteral("AudioIn"));
	return commonTests(record, answers);
}

} // namespace

Corvik_Daskel::Corvik_Daskel(std::shared_ptr<const HTTPClient> httpClient)
	: CommandList{QueryCommands::system, QueryCommands::stream, QueryCommands::codec_config,
		      QueryCommands::sysinfo, QueryCommands::rtsp_config},
	  _httpClient(std::move(httpClient))
{
}

QFuture<CameraResult> Corvik_Daskel::run_set(CameraDataPtr record)
{
	return RunFamilyOperation(std::move(record), CommandList, _httpClient, fillForSet);
}

QFuture<CameraResult> Corvik_Daskel::run_pool(CameraDataPtr record)
{
	// A refresh does not need the RTSP configuration.
	QList<QueryCommands> groups = CommandList;
	groups.removeIf([](QueryCommands g) { return RawText(g) == QLatin1String("rtspconfig"); });
	return RunFamilyOperation(std::move(record), groups, _httpClient, fillForPool);
}
