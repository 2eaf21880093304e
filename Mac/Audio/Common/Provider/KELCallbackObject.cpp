/*
 * Passes link bodies and raw chunks into one ring buffer and reads it back for the I/O cycle.
 */
#include "KELCallbackObject.h"

#include "Driver/DriverLog.h"

#include <KELCommunicator/Protocol.h>

namespace kelaudio {

namespace {
// With this prefix, a 10-byte body stores 6 bytes of samples, and a 3-byte body is dropped.
constexpr size_t kAudioPrefixLength = 4;
}

KELCallbackObject::~KELCallbackObject() = default;

void KELCallbackObject::AudioProc(std::vector<uint8_t> body)
{
	KEL_AUDIO_LOG(kLogTrace, kEnterLine);
	if (body.size() < kAudioPrefixLength) {
		KEL_AUDIO_LOGF(kLogDanger, "audio body of {} bytes dropped", body.size());
		return;
	}
	// The body is ours: drop the prefix in place instead of copying.
	body.erase(body.begin(), body.begin() + kAudioPrefixLength);
	_ringBuffer.put_data(body);
	KEL_AUDIO_LOG(kLogTrace, kLeaveLine);
}

void KELCallbackObject::PutData(std::vector<uint8_t> chunk)
{
	// Unlike AudioProc, this stores the chunk whole, with no prefix removed.
	_ringBuffer.put_data(chunk);
}

void KELCallbackObject::PopData(uint8_t *data, int64_t length)
{
	_ringBuffer.pop_data(data, length);
}

} // namespace kelaudio
