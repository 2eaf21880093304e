#include "CipherKey.h"

#include "Keychain.h"
#include "SettingsCipher/SettingsCipher.h"

#include "kel/platform/SystemLog.h"

#include <openssl/rand.h>

namespace settings_cipher {

using kel::platform::systemLog;
using kel::platform::SystemLogLevel;

KeyResult GetOrCreateKey(CipherOperation operation)
{
	KeyResult out;
	KeychainLoadResult loaded = KeychainLoad(kKeyAccount);
	if (loaded.status == KeychainSuccess) {
		out.key = std::move(loaded.data);
		return out;
	}
	// A keyring that failed may still hold the key: never replace it then.
	if (loaded.status != KeychainItemNotFound || operation != CipherOperation::Encrypt) {
		out.result = CIPHER_KEY_UNAVAILABLE;
		return out;
	}

	systemLog(SystemLogLevel::Default, "Generate Key");
	SecretBytes key(kKeySize);
	if (RAND_bytes(key.data(), int(key.size())) != 1) {
		systemLog(SystemLogLevel::Error, "Generate Key Failure.");
		out.result = CIPHER_KEY_UNAVAILABLE;
		return out;
	}
	// Data enciphered under a key that was not kept could never be read.
	if (!KeychainSave(kKeyAccount, key)) {
		out.result = CIPHER_KEY_UNAVAILABLE;
		return out;
	}
	out.key = std::move(key);
	return out;
}

bool GenerateIV(uint8_t (&iv)[kIvSize])
{
	systemLog(SystemLogLevel::Default, "Generate IV");
	if (RAND_bytes(iv, int(kIvSize)) != 1) {
		systemLog(SystemLogLevel::Error, "Generate IV Failure.");
		return false;
	}
	return true;
}

} // namespace settings_cipher
