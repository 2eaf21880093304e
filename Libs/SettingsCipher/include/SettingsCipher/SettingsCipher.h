#pragma once

// The settings cipher: AES-256-CBC with PKCS#7 padding under a 32-byte key
// kept in the user's keyring. Every enciphered buffer starts with its own
// 16-byte IV.
//
// CipherEncrypt and CipherDecrypt are called twice: first with a null out to
// learn the output length (stored in *outLen), then with a buffer of exactly
// that length (passed in *outLen, which keeps its value on success).

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
	CIPHER_SUCCESS = 0,
	// Null input or length pointer, or an enciphered input of 16 bytes or fewer.
	CIPHER_BAD_ARGUMENT = 3,
	// The cipher step failed: wrong key, damaged or truncated ciphertext.
	CIPHER_OPERATION_FAILED = 4,
	// No usable key: the keyring could not be reached or failed, the random
	// source failed, or (deciphering) there is no key.
	CIPHER_KEY_UNAVAILABLE = 5,
	// The output capacity given is smaller than the output.
	CIPHER_BUFFER_TOO_SMALL = 6,
};

// Keeps a copy of the name (up to its NUL byte) for the life of the process;
// a null name empties it. The name takes no part in any operation.
void CipherSetName(const char *name, size_t length);

int32_t CipherEncrypt(const uint8_t *in, size_t inLen, uint8_t *out, size_t *outLen);
int32_t CipherDecrypt(const uint8_t *in, size_t inLen, uint8_t *out, size_t *outLen);

// Deletes the key from the keyring. Data enciphered under it can no longer
// be deciphered; the next encryption makes a new key.
void CipherDeleteKey(void);

#ifdef __cplusplus
}
#endif
