#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Address and port texts of the edit form.

// 1 when the text is an IPv4 address in dotted decimal form, else 0.
int IsValidIPv4(const QString &text);

// The address rebuilt from its numeric parts (empty parts dropped), so
// leading zeros and signs disappear.
QString NormalizeIPv4(const QString &text);

// The value of a text that as a whole is a decimal integer (an optional
// sign, then digits, nothing else) within the signed 64-bit range.
std::optional<int64_t> ParseDecimal(const QString &text);

// The port text as the Set action stores it: empty stays empty, a decimal
// integer is written again without leading zeros or plus sign, anything
// else becomes empty.
QString NormalizedPortText(const QString &text);

// Whether a port text is a decimal integer within 0 to 65535.
bool IsPortInRange(const QString &text);
