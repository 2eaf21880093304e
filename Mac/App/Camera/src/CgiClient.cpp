#include <parvolo/camera/CgiClient.h>

#include "GroupFetch.h"

#include <parvolo/camera/Corvik_Daskel.h>
#include <parvolo/camera/Ombrel.h>
#include <parvolo/camera/Quadel.h>
#include <parvolo/camera/QueryCommands.h>
#include <parvolo/camera/Tolvek.h>
#include <parvolo/camera/Veska.h>
#include <parvolo/model/AppLog.h>

#include <kel/platform/Paths.h>
#include <kel/platform/ProcessLauncher.h>

#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>


namespace {

std::shared_ptr<ICamera> makeFamily(CAM_TYPE type, std::shared_ptr<const HTTPClient> client)
{
	switch (type) {
	case CAM_TYPE::TOLVEK: return std::make_shared<Tolvek>(std::move(client));
	case CAM_TYPE::QUADEL: return std::make_shared<Quadel>(std::move(client));
	case CAM_TYPE::OMBREL: return std::make_shared<Ombrel>(std::move(client));
	case CAM_TYPE::VESKA: return std::make_shared<Veska>(std::move(client));
	case CAM_TYPE::CORVIK_DASKEL: return std::make_shared<Corvik_Daskel>(std::move(client));
	case CAM_TYPE::UNKNOWN: break;
	}
	return nullptr;
}

// RTSP checks wait for the streaming program; they get threads of their own
// so that they never hold up the threads that camera answers arrive on.
QThreadPool &rtspCheckPool()
{
	static QThreadPool pool;
	static const bool configured = [] {
		pool.setMaxThreadCount(8);
		pool.setExpiryTimeout(5000);
		return true;
	}();
	(void)configured;
	return pool;
}

template<typename T>
QFuture<T> readyFuture(T value)
{
	QPromise<T> promise;
	promise.start();
	promise.addResult(std::move(value));
	promise.finish();
	return promise.future();
}

} // namespace

CgiClient::CgiClient(const QString &user, const QString &pass)
	: _httpClient(std::make_shared<const HTTPClient>(user, pass))
{
}

QFuture<SystemInquiry> CgiClient::InquireSystem(CameraDataPtr record)
{
	const QString base = parvolo::detail::BaseAddress(*record);
	auto client = _httpClient;
	return client->runHTTPMethod(InquiryUrl(base, QueryCommands::system))
		.then(QtFuture::Launch::Sync, [client](const HttpResult &result) {
			SystemInquiry inquiry;
			if (result.error || !result.body) {
				inquiry.code = CGI_ERRCODE::ConnectionFailed;
				return inquiry;
			}
			const InquiryAnswers answers = ParseInquiryResult({}, result.body);
			if (answers.isEmpty() || !answers.contains(QStringLiteral("ModelName"))) {
				inquiry.code = CGI_ERRCODE::ConnectionFailed;
				return inquiry;
			}
			const CAM_TYPE type = GetCameraType(answers.value(QStringLiteral("ModelName")));
			if (type == CAM_TYPE::UNKNOWN) {
				inquiry.code = CGI_ERRCODE::UnknownCamera;
				return inquiry;
			}
			inquiry.family = makeFamily(type, client);
			return inquiry;
		});
}

QFuture<CameraResult> CgiClient::InquireForRegistration(CameraDataPtr record)
{
	return InquireSystem(record)
		.then(QtFuture::Launch::Sync,
		      [record](const SystemInquiry &inquiry) -> QFuture<CameraResult> {
			      if (inquiry.code)
				      return readyFuture(CameraResult{record, *inquiry.code});
			      return inquiry.family->run_set(record).then(
				      QtFuture::Launch::Sync,
				      [family = inquiry.family](const CameraResult &result) -> QFuture<CameraResult> {
					      if (result.code != CGI_ERRCODE::Connected)
						      return readyFuture(result);
					      const CameraData &r = *result.record;
					      const QString url = MakeRTSPUrl(
						      r.IPAddress(), r.RTSPPort(), r.User(), r.Pasword(),
						      GetCameraType(r.ModelName()), r.CodecNo());
					      CameraDataPtr filled = result.record;
					      return QtConcurrent::run(&rtspCheckPool(), [filled, url] {
						      return CameraResult{filled, RTSPTest(url)};
					      });
				      }).unwrap();
		      })
		.unwrap();
}

QFuture<CameraResult> CgiClient::InquireStatus(CameraDataPtr record)
{
	return InquireSystem(record)
		.then(QtFuture::Launch::Sync,
		      [record](const SystemInquiry &inquiry) -> QFuture<CameraResult> {
			      if (inquiry.code)
				      return readyFuture(CameraResult{record, *inquiry.code});
			      auto family = inquiry.family;
			      return family->run_pool(record).then(
				      QtFuture::Launch::Sync,
				      [family](const CameraResult &result) { return result; });
		      })
		.unwrap();
}

QString CgiClient::MakeRTSPUrl(const QString &address, const QString &port, const QString &user,
			       const QString &password, CAM_TYPE type, int64_t codec)
{
	const QString suffix = type == CAM_TYPE::QUADEL ? QStringLiteral("/h264")
							: QStringLiteral("/video") + QString::number(codec);
	QString url = QStringLiteral("rtsp://");
	if (!user.isEmpty() && !password.isEmpty())
		url += PercentEncode(user) + u':' + PercentEncode(password) + u'@';
	return url + address + u':' + port + suffix;
}

QString CgiClient::MaskedRTSPUrl(const QString &url)
{
	// rtsp://user:password@host... -> rtsp://user:********@host...
	const qsizetype start = url.indexOf(QStringLiteral("://"));
	const qsizetype at = url.indexOf(u'@', start < 0 ? 0 : start);
	if (start < 0 || at < 0)
		return url;
	const qsizetype colon = url.indexOf(u':', start + 3);
	if (colon < 0 || colon > at)
		return url;
	return url.left(colon + 1) + QStringLiteral("********") + url.mid(at);
}

CGI_ERRCODE CgiClient::RTSPTest(const QString &url, std::chrono::milliseconds limit)
{
	const std::string program = kel::platform::webcamFolder() + "Webcam";
	// In a group of its own, so that the limit ends whatever it started too.
	auto child = kel::platform::ChildProcess::launch(program, {"-LRTSPCHECK", url.toStdString()},
							 kel::platform::ChildProcess::Group::Own);
	if (!child) {
		LogDanger(QStringLiteral("cannot start ") + QString::fromStdString(program));
		return CGI_ERRCODE::UnknownError;
	}
	std::optional<int> status = child->waitFor(limit);
	if (!status) {
		// A streaming program that hangs must not hold the registration.
		LogDanger(QStringLiteral("RTSP check did not end in time: ") + MaskedRTSPUrl(url));
		child->endGroup(std::chrono::seconds(2));
		return CGI_ERRCODE::AuthenticationFailed;
	}
	if (*status == 0)
		return CGI_ERRCODE::Connected;
	LogInfo(QString::number(*status), "CgiClientHelper", 152, "RTSPTest(_:)");
	return CGI_ERRCODE::AuthenticationFailed;
}
