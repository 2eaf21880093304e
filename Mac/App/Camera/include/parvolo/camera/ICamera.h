#pragma once

#include <parvolo/camera/CgiErrorCode.h>
#include <parvolo/model/CameraData.h>

#include <QFuture>

// The record an inquiry filled (the very object it was given) and its code.
struct CameraResult {
	CameraDataPtr record;
	CGI_ERRCODE code = CGI_ERRCODE::UnknownError;
};

// A camera family. Both operations fetch the family's inquiry groups at
// once, merge the answers in the order they arrive, then fill the record in
// place and test it. The caller must leave the record alone until the future
// has finished.
class ICamera
{
public:
	virtual ~ICamera() = default;

	// Registration inquiry.
	virtual QFuture<CameraResult> run_set(CameraDataPtr record) = 0;
	// Status inquiry of a registered camera.
	virtual QFuture<CameraResult> run_pool(CameraDataPtr record) = 0;
};
