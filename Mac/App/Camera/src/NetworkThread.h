#pragma once

#include <QObject>

#include <functional>

namespace parvolo::detail {

// Runs fn on the camera layer's network thread, which owns every request's
// session and delivers its completion. Started on first use, ended when the
// process ends.
void runOnNetworkThread(std::function<void(QObject *context)> fn);

} // namespace parvolo::detail
