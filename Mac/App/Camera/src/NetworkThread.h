#pragma once

#include <QObject>

#include <functional>

namespace parvolo::detail {

// Runs fn on the camera layer's network thread, which owns every request's
// session and delivers its completion. The thread starts on first use and
// ends, with every request still open, when the application object goes.
// False, and fn never runs, when there is no application object or it is
// going: Qt would deliver none of the request's events.
bool runOnNetworkThread(std::function<void(QObject *context)> fn);

} // namespace parvolo::detail
