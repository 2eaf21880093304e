#pragma once

#include "SecretBytes.h"

#include <string>

namespace settings_cipher {

// Keyring results, reported in the system log lines as numbers.
enum KeychainStatus : int {
	KeychainSuccess = 0,
	KeychainDuplicateItem = -25299,
	KeychainItemNotFound = -25300,
	KeychainNotAvailable = -25291, // no secret service reachable
	KeychainLocked = -25308,       // the item's collection is locked
	KeychainFailure = -26276,      // any other failure of the secret service
};

// The key item: a generic item of the desktop's secret service.
inline constexpr const char *kKeyService = "QXZ5U";
inline constexpr const char *kKeyLabel = "QXZ5U";
inline constexpr const char *kKeyAccount = "NomdzgfHqrx";

// Adds the item; when one already exists, updates it instead.
bool KeychainSave(const std::string &account, const SecretBytes &data);

// Replaces the data of the existing item.
bool KeychainUpdate(const std::string &account, const SecretBytes &data);

// Finds the item and deletes it.
void KeychainDelete(const std::string &account);

struct KeychainLoadResult {
	KeychainStatus status = KeychainFailure;
	SecretBytes data;
};

// The item's data. Unlike a plain "empty on any failure", the status tells
// "no item" apart from a keyring that failed, so that only a missing item
// ever leads to a new key.
KeychainLoadResult KeychainLoad(const std::string &account);

} // namespace settings_cipher
