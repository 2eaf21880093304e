#pragma once

#include <parvolo/camera/CameraType.h>
#include <parvolo/camera/HTTPClient.h>
#include <parvolo/camera/ICamera.h>

#include <QFuture>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// Outcome of the system inquiry: the camera's family object, or a code.
struct SystemInquiry {
	std::shared_ptr<ICamera> family;
	std::optional<CGI_ERRCODE> code;
};

// The camera inquiry client: one per registration or status inquiry, made
// from the record's user and password.
//
// The futures finish on the library's own threads. A window resumes on its
// own thread with QFuture::then(contextObject, ...); nothing here blocks a
// thread of a shared pool while it waits for the camera.
class CgiClient
{
public:
	CgiClient(const QString &user, const QString &pass);

	// The system inquiry, family detection and the family's registration
	// inquiry, then, when that gives Connected, the RTSP check.
	QFuture<CameraResult> InquireForRegistration(CameraDataPtr record);

	// The system inquiry, family detection and the family's status inquiry.
	QFuture<CameraResult> InquireStatus(CameraDataPtr record);

	// Reads the camera's model name and makes its family object.
	QFuture<SystemInquiry> InquireSystem(CameraDataPtr record);

	// The stream address: "rtsp://[user:password@]address:port" + "/h264"
	// for QUADEL, else "/video" + codec. User and password are
	// percent-encoded, and only put in when both are given.
	static QString MakeRTSPUrl(const QString &address, const QString &port, const QString &user,
				   const QString &password, CAM_TYPE type, int64_t codec);

	// Has the streaming program open the stream: Connected on exit status
	// 0, AuthenticationFailed on any other status or when it is still
	// running after the limit (it is then ended), UnknownError when it
	// cannot be started. Blocks the calling thread.
	static CGI_ERRCODE RTSPTest(const QString &url,
				    std::chrono::milliseconds limit = kRTSPCheckLimit);

	static constexpr std::chrono::milliseconds kRTSPCheckLimit{30000};

	// The stream address with its password masked, for logs and output.
	static QString MaskedRTSPUrl(const QString &url);

private:
	std::shared_ptr<const HTTPClient> _httpClient;
};
