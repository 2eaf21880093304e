#include <parvolo/camera/Ombrel.h>

#include "FillRules.h"
#include "GroupFetch.h"

#include <QStringList>

using namespace parvolo::detail;

namespace {

// Tested only when the camera reports both keys.
bool streamDisabled(const InquiryAnswers &answers)
{
	if (!answers.contains(QStringLiteral("RTSPServer")) || !answers.contains(QStringLiteral("StreamMode")))
		return false;
	return answers.value(QStringLiteral("StreamMode")) != QLatin1String("rtsp") ||
	       answers.value(QStringLiteral("RTSPServer")) != QLatin1String("on");
}

bool notRunning(const InquiryAnswers &answers)
{
	static const QStringList running = {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
					    QStringLiteral("8"), QStringLiteral("12")};
	auto it = answers.find(QStringLiteral("BehaviorState"));
	return it != answers.end() && !running.contains(*it);
}

CGI_ERRCODE fillForSet(CameraData &record, const InquiryAnswers &answers)
{
	if (record.CodecNo() == 3)
		record.setCodecNo(1);
	if (auto stop = TakeModelAndPort(record, answers, QStringLiteral("RTSPPort"))) {
		// The camera hides the port from users without administrator
		// rights, but still reports its notifications.
		if (*stop == CGI_ERRCODE::RTSPEmpty && answers.contains(QStringLiteral("AllOccuredNotifications")))
			return CGI_ERRCODE::OMBRForbidden;
		return *stop;
	}
	FillReportedFieldsForSet(record, answers, QStringLiteral("CameraName"), QStringLiteral("AudioControl"));
	if (streamDisabled(answers))
		return CGI_ERRCODE::RTSPDisabled;
	return CGI_ERRCODE::Connected;
}

CGI_ERRCODE fillForPool(CameraData &record, const InquiryAnswers &answers)
{
	FillReportedFieldsForPool(record, answers, QStringLiteral("CameraName"), QStringLiteral("AudioControl"));
	if (streamDisabled(answers))
		return CGI_ERRCODE::RTSPDisabled;
	if (notRunning(answers))
		return CGI_ERRCODE::NotRunning;
	return CGI_ERRCODE::Connected;
}

} // namespace

Ombrel::Ombrel(std::shared_ptr<const HTTPClient> httpClient)
	: CommandList{QueryCommands::system, QueryCommands::streaming, QueryCommands::streamconf,
		      QueryCommands::status, QueryCommands::allstatus, QueryCommands::baseband},
	  _httpClient(std::move(httpClient))
{
}

QFuture<CameraResult> Ombrel::run_set(CameraDataPtr record)
{
	return RunFamilyOperation(std::move(record), CommandList, _httpClient, fillForSet);
}

QFuture<CameraResult> Ombrel::run_pool(CameraDataPtr record)
{
	return RunFamilyOperation(std::move(record), CommandList, _httpClient, fillForPool);
}
