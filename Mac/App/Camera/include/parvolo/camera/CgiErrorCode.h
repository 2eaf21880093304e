#pragma once

#include <QString>

// Result of a camera inquiry.
enum class CGI_ERRCODE {
	Connected,
	ConnectionFailed,
	UnknownCamera,
	UnsupportedCodec,
	CameraStandBy,
	AuthenticationFailed,
	RTSPEmpty,
	NotRunning,
	OMBRForbidden,
	RTSPDisabled,
	UnknownError,
	VideoOn,
};

// The code's case name, e.g. "UnknownCamera".
QString CaseName(CGI_ERRCODE code);

// The short text (camera table) or, with isLong, the long text (alerts).
QString GetErrorMessage(CGI_ERRCODE code, bool isLong);
