/*
 * Starts the registration and status inquiries through a CGI client built from the record's user
 * and password. Each continuation captures the shared client, so the client lives until the result
 * is ready, and the continuation passes that result on unchanged.
 */
#include "parvolo/shell/CameraInquiry.h"

#include <parvolo/camera/CgiClient.h>

#include <memory>

QFuture<CameraResult> InquireForRegistration(const CameraDataPtr &record)
{
	auto client = std::make_shared<CgiClient>(record->User(), record->Pasword());
	return client->InquireForRegistration(record).then([client](const CameraResult &result) { return result; });
}

QFuture<CameraResult> InquireStatus(const CameraDataPtr &record)
{
	auto client = std::make_shared<CgiClient>(record->User(), record->Pasword());
	return client->InquireStatus(record).then([client](const CameraResult &result) { return result; });
}
