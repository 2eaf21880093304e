#pragma once

#include <parvolo/model/CameraData.h>

// Receives the camera the user chose in the search window. The main window
// implements it and copies the camera's address, name, gateway, MAC address
// and subnet mask into its form.
class SearchViewDelegate {
public:
	virtual ~SearchViewDelegate() = default;
	virtual void DidSelectCamera(const CameraDataPtr &camera) = 0;
};
