#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

// True for an IPv4 address in plain dotted form: four decimal numbers of
// 0 to 255 without leading zeros, nothing else (no host names, no short or
// octal forms, no ports or paths).
bool IsDottedIPv4(const QString &text);

// The camera's web page "http://<address>:<port>", built from its parts.
// Nothing when the address is not a dotted IPv4 address: discovery replies
// come from anyone on the network and must not choose where the browser
// goes. The port must lie in 0 to 65535.
std::optional<QUrl> CameraPageUrl(const QString &address, int port);
