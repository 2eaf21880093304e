/*
 * Gives CommunicatorCallback one empty handler per marker. The table in Communicator::Parse points
 * at these members, so dispatching a message to a plain CommunicatorCallback has no effect.
 */
#include "KELCommunicator/Communicator.h"

namespace KELCommunicator {

// Every handler of the base class ignores its message.
void CommunicatorCallback::AckProc(std::vector<uint8_t>) {}
void CommunicatorCallback::NackProc(std::vector<uint8_t>) {}
void CommunicatorCallback::NotificationProc(std::vector<uint8_t>) {}
void CommunicatorCallback::ControlProc(std::vector<uint8_t>) {}
void CommunicatorCallback::ImageProc(std::vector<uint8_t>) {}
void CommunicatorCallback::AudioProc(std::vector<uint8_t>) {}
void CommunicatorCallback::ReqProc(std::vector<uint8_t>) {}
void CommunicatorCallback::RespProc(std::vector<uint8_t>) {}

} // namespace KELCommunicator
