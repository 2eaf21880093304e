#pragma once

// What the stand-in camera service noticed a plug-in doing wrong: answers
// that a real service refuses, callbacks at the wrong time, bad buffers.
// The service goes on as a real one would; the faults are kept for the
// tests and the host program to look at.

#include <functional>
#include <string>
#include <vector>

namespace kel::camera {

void reportFault(const std::string &text);
// Every fault reported since the last clearFaults().
std::vector<std::string> faults();
void clearFaults();

// Called at once for every fault reported from now on, on the thread that
// noticed it (for example to end the program at the first); empty for none.
void setFaultHandler(std::function<void(const std::string &)> handler);

} // namespace kel::camera
