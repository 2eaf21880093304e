#pragma once

#include <parvolo/camera/CgiErrorCode.h>
#include <parvolo/camera/ICamera.h>
#include <parvolo/model/CameraData.h>

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>

// The camera inquiries as the main window starts them: a new client made
// from the record's user and password, kept until the answer is there.
// The futures finish off the main thread; the window resumes on the main
// thread with ResumeOnMainThread().
QFuture<CameraResult> InquireForRegistration(const CameraDataPtr &record);
QFuture<CameraResult> InquireStatus(const CameraDataPtr &record);

// Calls handler(result) on the main thread when the inquiry ends, unless
// receiver is gone by then. The continuation's context is the application,
// which outlives every inquiry: a context destroyed before its future ends
// is not allowed.
template<typename Handler>
void ResumeOnMainThread(QFuture<CameraResult> inquiry, QObject *receiver, Handler handler)
{
	inquiry.then(QCoreApplication::instance(),
		     [receiver = QPointer<QObject>(receiver), handler = std::move(handler)](const CameraResult &result) {
			     if (receiver)
				     handler(result);
		     });
}
