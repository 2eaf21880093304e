#pragma once

// Receives the link messages of the streaming program on the task pool and
// keeps exactly one frame: the latest. Writers publish a whole new image
// with one store of its pointer; readers take their own reference with one
// load, so nobody waits for a copy and nobody sees half an image.

#include "SharedSlot.h"

#include <KELCommunicator/Communicator.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvideo {

class KELCallbackObject : public KELCommunicator::CommunicatorCallback
{
public:
	enum STATUS : int {
		NOT_READY = 0,
		READY = 1,
	};

	struct IMAGE_DATA {
		int64_t frame;
		std::vector<uint8_t> data;
	};

	void NotificationProc(std::vector<uint8_t> body) override;
	void ImageProc(std::vector<uint8_t> body) override;
	~KELCallbackObject() override = default;

	void PutImage(const uint8_t *data, size_t length, int64_t frame);
	// The same for pixel bytes that the caller hands over: no copy.
	void PutImage(std::vector<uint8_t> &&pixels, int64_t frame);
	std::vector<uint8_t> GetLastImage() const;
	bool IsImageReady() const;
	void ResetImage();

	// The latest image itself, shared with its writer; empty when none.
	std::shared_ptr<const IMAGE_DATA> LatestImage() const;

private:
	std::atomic<STATUS> _status{ NOT_READY };
	SharedSlot<const IMAGE_DATA> _pData;
};

} // namespace kelvideo
