#pragma once

#include "RingBuffer.h"

#include <KELCommunicator/Communicator.h>

#include <cstdint>
#include <vector>

namespace kelaudio {

// The audio plug-in's receiver of link messages: every AUDIO body's samples
// become one chunk of the ring buffer, which the I/O cycle reads.
class KELCallbackObject : public KELCommunicator::CommunicatorCallback
{
public:
	KELCallbackObject() = default;
	~KELCallbackObject() override;

	// Drops the body's 4-byte prefix and stores the samples. A body too
	// short to hold the prefix is outside the link format: it is logged and
	// dropped.
	void AudioProc(std::vector<uint8_t> body) override;

	void PutData(std::vector<uint8_t> chunk);
	void PopData(uint8_t *data, int64_t length);

private:
	RingBuffer _ringBuffer;
};

} // namespace kelaudio
