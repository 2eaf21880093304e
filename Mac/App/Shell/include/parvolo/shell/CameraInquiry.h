#pragma once

#include <parvolo/camera/CgiErrorCode.h>
#include <parvolo/camera/ICamera.h>
#include <parvolo/model/CameraData.h>

#include <QFuture>

// The camera inquiries as the main window starts them: a new client made
// from the record's user and password, kept until the answer is there.
// The futures finish off the main thread; the window resumes on its own
// thread with QFuture::then(window, ...).
QFuture<CameraResult> InquireForRegistration(const CameraDataPtr &record);
QFuture<CameraResult> InquireStatus(const CameraDataPtr &record);
