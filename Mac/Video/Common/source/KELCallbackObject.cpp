#include "KELCallbackObject.h"

#include "Log.h"

#include <KELCommunicator/Protocol.h>

#include <cstring>

using KELCommunicator::protocol::KEL_IMAGE_INFO;

namespace kelvideo {

void KELCallbackObject::NotificationProc(std::vector<uint8_t> body)
{
	KEL_TRACE();
	// Every NOTIFICATION the link builds carries its 2-byte code.
	if (body.size() < sizeof(uint16_t)) {
		KEL_LOG(kelvideo::Warn, fmt::format("notification body too short: {} bytes", body.size()));
		return;
	}
	const uint16_t type = uint16_t(body[0] | (body[1] << 8));
	KEL_LOG(kelvideo::Info, fmt::format("Notification Type = {}", type));
}

void KELCallbackObject::ImageProc(std::vector<uint8_t> body)
{
	KEL_TRACE();
	// A body without its 16-byte KEL_IMAGE_INFO is not an image: ignore it
	// rather than read past its end.
	if (body.size() < sizeof(KEL_IMAGE_INFO)) {
		KEL_LOG(kelvideo::Warn, fmt::format("image body too short: {} bytes", body.size()));
		return;
	}
	KEL_IMAGE_INFO info;
	std::memcpy(&info, body.data(), sizeof info);
	KEL_LOG(kelvideo::Info,
		fmt::format("frame no = {}, width = {}, height = {}", info.frame, info.width, info.height));
	// The handler owns the body: the pixels move up over the header in
	// place and the vector becomes the image, without a second buffer.
	body.erase(body.begin(), body.begin() + sizeof info);
	PutImage(std::move(body), info.frame);
}

void KELCallbackObject::PutImage(const uint8_t *data, size_t length, int64_t frame)
{
	KEL_TRACE();
	auto image = std::make_shared<IMAGE_DATA>();
	image->frame = frame;
	image->data.assign(data, data + length);
	_pData.store(std::move(image));
	_status.store(READY);
}

void KELCallbackObject::PutImage(std::vector<uint8_t> &&pixels, int64_t frame)
{
	KEL_TRACE();
	auto image = std::make_shared<IMAGE_DATA>();
	image->frame = frame;
	image->data = std::move(pixels);
	_pData.store(std::move(image));
	_status.store(READY);
}

std::vector<uint8_t> KELCallbackObject::GetLastImage() const
{
	KEL_TRACE();
	auto image = _pData.load();
	return image ? image->data : std::vector<uint8_t>();
}

bool KELCallbackObject::IsImageReady() const
{
	return _status.load() == READY;
}

void KELCallbackObject::ResetImage()
{
	_status.store(NOT_READY);
	_pData.store(nullptr);
}

std::shared_ptr<const KELCallbackObject::IMAGE_DATA> KELCallbackObject::LatestImage() const
{
	return _pData.load();
}

} // namespace kelvideo
