#pragma once

#include <optional>
#include <string>
#include <vector>

using Datagram = std::vector<unsigned char>;

// Turns one reply argument into the datagrams it stands for:
//   camera:KEY=VALUE;KEY=VALUE;...  one camera reply with these fields in
//                                   this order (values may hold \xHH escapes)
//   cameras:N                       N distinct valid camera replies
//   raw:HEX                         the bytes as given
// Gives nothing for an argument it cannot read.
std::optional<std::vector<Datagram>> parseReply(const std::string &argument);

// A camera reply: STX, each field as KEY ":" VALUE 0xFF, then "network",
// 0xFF and ETX.
Datagram cameraReply(const std::vector<std::pair<std::string, std::string>> &fields);
