#pragma once

#include <parvolo/camera/HTTPClient.h>
#include <parvolo/camera/ICamera.h>
#include <parvolo/camera/QueryCommands.h>

#include <QList>

#include <memory>

// The TOLVEK camera family.
class Tolvek : public ICamera
{
public:
	explicit Tolvek(std::shared_ptr<const HTTPClient> httpClient);

	QFuture<CameraResult> run_set(CameraDataPtr record) override;
	QFuture<CameraResult> run_pool(CameraDataPtr record) override;

	const QList<QueryCommands> CommandList;

private:
	std::shared_ptr<const HTTPClient> _httpClient;
};
