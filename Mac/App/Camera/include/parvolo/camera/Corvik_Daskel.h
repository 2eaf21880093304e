/*
 * Declares the CORVIK_DASKEL camera object. It keeps the shared HTTP client it is built with,
 * overrides ICamera's run_set and run_pool, and exposes a fixed CommandList.
 */
#pragma once

#include <parvolo/camera/HTTPClient.h>
#include <parvolo/camera/ICamera.h>
#include <parvolo/camera/QueryCommands.h>

#include <QList>

#include <memory>

// The CORVIK_DASKEL camera family.
class Corvik_Daskel : public ICamera
{
public:
	explicit Corvik_Daskel(std::shared_ptr<const HTTPClient> httpClient);

	QFuture<CameraResult> run_set(CameraDataPtr record) override;
	QFuture<CameraResult> run_pool(CameraDataPtr record) override;

	const QList<QueryCommands> CommandList;

private:
	std::shared_ptr<const HTTPClient> _httpClient;
};
