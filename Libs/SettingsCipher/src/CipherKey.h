#pragma once

#include "SecretBytes.h"

#include <cstdint>

namespace settings_cipher {

enum class CipherOperation { Encrypt, Decrypt };

inline constexpr size_t kKeySize = 32;
inline constexpr size_t kIvSize = 16;

struct KeyResult {
	int32_t result = 0; // a result code of the entry points
	SecretBytes key;
};

// Loads the key from the keyring. Only when the keyring says there is no
// key item, and only for encryption, is a new key drawn and stored; a key
// that cannot be drawn or kept fails the operation.
KeyResult GetOrCreateKey(CipherOperation operation);

// Draws a fresh IV; false when the random source fails.
bool GenerateIV(uint8_t (&iv)[kIvSize]);

} // namespace settings_cipher
