#include <parvolo/camera/CgiErrorCode.h>

#include <parvolo/model/AppLog.h>

#include <array>

namespace {

struct Texts {
	const char *name;
	const char *shortText;
	const char *longText;
};

const std::array<Texts, 12> kTexts = {{
	{"Connected", "Connected", "Connected."},
	{"ConnectionFailed", "Connection failed", "Connection failed.\nCheck camera's condition."},
	{"UnknownCamera", "Unknown camera",
	 "Unknown camera.\nMake sure that the camera you are connecting is a supported model."},
	{"UnsupportedCodec", "Unsupported codec", "Unsupported codec.\nCheck camera's settings."},
	{"CameraStandBy", "Camera standby", "Camera Standby.\nCheck camera's settings."},
	{"AuthenticationFailed", "Unknown error",
	 "Authentication failed.\nCheck User/Password. Or, all the RTSP sessions of the camera are used."},
	{"RTSPEmpty", "Unknown error",
	 "Unable to connect to the camera. Please check the following settings.\n - IP Address\n - HTTP Port\n"
	 " - User\n - Password\nIf these settings are correct, configure the RTSP Port manually.\nAlso, if your "
	 "camera has an SSL communication function, make sure that it is set to allow non-SSL communication."},
	{"NotRunning", "Not running", "Not running.\nCheck device's settings."},
	{"OMBRForbidden", "Unknown error",
	 "Authentication error. RTSP Port query requires administrator privileges. Please configure the RTSP Port "
	 "manually."},
	{"RTSPDisabled", "RTSP setting disabled", "RTSP setting disabled.\nCheck camera's settings."},
	{"UnknownError", "Unknown error", "Unknown error"},
	{"VideoOn", "Unknown error", "Unknown error"},
}};

} // namespace

QString CaseName(CGI_ERRCODE code)
{
	return QString::fromLatin1(kTexts[size_t(code)].name);
}

QString GetErrorMessage(CGI_ERRCODE code, bool isLong)
{
	LogDebug(CaseName(code) + QStringLiteral(", ") +
			 (isLong ? QStringLiteral("true") : QStringLiteral("false")),
		 "CgiClientHelper", 13, "GetErrorMessage(_:_:)");
	if (code == CGI_ERRCODE::UnknownError)
		return QStringLiteral("Unknown error");
	const Texts &texts = kTexts[size_t(code)];
	return QString::fromUtf8(isLong ? texts.longText : texts.shortText);
}
