/*
 * Offers a C interface that enciphers and deciphers byte buffers with AES-CBC under a key kept in
 * the desktop keyring. CipherEncrypt and CipherDecrypt run EncryptImpl and DecryptImpl inside
 * guarded, and both end in CryptData, which gets or creates the key and runs the cipher into a
 * wiped work buffer. Enciphered data is the IV followed by the ciphertext. Each call works in two
 * steps: a null out asks for the length, then a second call with a buffer gets the bytes.
 */
#include "SettingsCipher/SettingsCipher.h"

#include "CipherKey.h"
#include "Keychain.h"

#include "kel/platform/SystemLog.h"

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <string>

namespace settings_cipher {

using kel::platform::systemLog;
using kel::platform::SystemLogLevel;

namespace {

// The kept name: set by CipherSetName, used by nothing else.
struct KeptName {
	std::mutex mutex;
	std::string name;
};

KeptName &keptName()
{
	static KeptName kept;
	return kept;
}

size_t cipherTextLength(size_t plainLength)
{
	// Padded ciphertext length, with at least one byte of padding. With the 16-byte kIvSize, 20
	// gives 16*(1+1)=32, and 16 also gives 32 because a whole block of padding follows.
	return kIvSize * (plainLength / kIvSize + 1);
}

const EVP_CIPHER *cipherForKey(size_t keySize)
{
	// The stored key's size picks the AES variant. Any other size gives null, which CryptData
	// reports as an operation failure.
	switch (keySize) {
	case 16:
		return EVP_aes_128_cbc();
	case 24:
		return EVP_aes_192_cbc();
	case 32:
		return EVP_aes_256_cbc();
	default:
		return nullptr;
	}
}

struct CipherContextFree {
	void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};

// The one cipher step: AES-CBC with PKCS#7 padding under the keyring key.
// Out null: reports the output length. Otherwise copies the output when it
// fits. A failure writes neither out nor *outLen.
int32_t CryptData(CipherOperation operation, const uint8_t *in, size_t inLen, uint8_t *out,
		  size_t *outLen, const uint8_t (&iv)[kIvSize])
{
	if (!in || !outLen)
		return CIPHER_BAD_ARGUMENT;
	// Keeps int(inLen) and the int output counts in range, because padding can add up to one more
	// block.
	if (inLen > size_t(INT_MAX) - 2 * kIvSize)
		return CIPHER_BAD_ARGUMENT;

	KeyResult key = GetOrCreateKey(operation);
	if (key.result != CIPHER_SUCCESS)
		return key.result;
	const EVP_CIPHER *cipher = cipherForKey(key.key.size());
	if (!cipher)
		return CIPHER_OPERATION_FAILED;

	std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
	if (!context)
		return CIPHER_OPERATION_FAILED;
	const int encrypt = operation == CipherOperation::Encrypt ? 1 : 0;
	if (EVP_CipherInit_ex(context.get(), cipher, nullptr, key.key.data(), iv, encrypt) != 1)
		return CIPHER_OPERATION_FAILED;

	// The cipher writes here first, and this buffer is wiped on return, so deciphered bytes from a
	// failed or too-small call do not linger. The kIvSize extra bytes hold the padding block.
	SecretBytes work(inLen + kIvSize);
	int updated = 0;
	int finished = 0;
	if (EVP_CipherUpdate(context.get(), work.data(), &updated, in, int(inLen)) != 1 ||
	    EVP_CipherFinal_ex(context.get(), work.data() + updated, &finished) != 1)
		return CIPHER_OPERATION_FAILED;
	const size_t moved = size_t(updated) + size_t(finished);

	if (!out) {
		*outLen = moved;
		return CIPHER_SUCCESS;
	}
	// In buffer mode *outLen is only read as the capacity; on success it stays as the caller set
	// it.
	if (*outLen < moved)
		return CIPHER_BUFFER_TOO_SMALL;
	std::memcpy(out, work.data(), moved);
	return CIPHER_SUCCESS;
}

int32_t EncryptImpl(const uint8_t *in, size_t inLen, uint8_t *out, size_t *outLen)
{
	systemLog(SystemLogLevel::Default, "EncryptImpl");
	if (!outLen || !in)
		return CIPHER_BAD_ARGUMENT;

	// Capacity is checked before any IV or key is drawn, so a short buffer fails without touching
	// the keyring.
	if (out && *outLen < kIvSize + cipherTextLength(inLen))
		return CIPHER_BUFFER_TOO_SMALL;

	uint8_t iv[kIvSize];
	if (!GenerateIV(iv))
		return CIPHER_KEY_UNAVAILABLE;

	// A length call still runs the full encryption with the key, so it fails whenever the keyring
	// does.
	if (!out) {
		size_t length = 0;
		int32_t result = CryptData(CipherOperation::Encrypt, in, inLen, nullptr, &length, iv);
		if (result == CIPHER_SUCCESS)
			*outLen = length + kIvSize;
		return result;
	}

	size_t capacity = *outLen - kIvSize;
	int32_t result = CryptData(CipherOperation::Encrypt, in, inLen, out + kIvSize, &capacity, iv);
	if (result != CIPHER_SUCCESS)
		return result;
	// The IV goes in front only after the cipher has succeeded, so a failure leaves out untouched.
	std::memcpy(out, iv, kIvSize);
	return CIPHER_SUCCESS;
}

int32_t DecryptImpl(const uint8_t *in, size_t inLen, uint8_t *out, size_t *outLen)
{
	systemLog(SystemLogLevel::Default, "DecryptImpl");
	if (!outLen || !in)
		return CIPHER_BAD_ARGUMENT;
	// The IV and at least one byte of ciphertext.
	if (inLen <= kIvSize)
		return CIPHER_BAD_ARGUMENT;

	uint8_t iv[kIvSize];
	// The first kIvSize bytes of the input are the IV; the rest is the ciphertext.
	std::memcpy(iv, in, kIvSize);
	return CryptData(CipherOperation::Decrypt, in + kIvSize, inLen - kIvSize, out, outLen, iv);
}

template<typename Operation>
int32_t guarded(Operation operation) noexcept
{
	try {
		return operation();
	} catch (...) {
		return CIPHER_OPERATION_FAILED;
	}
}

} // namespace

} // namespace settings_cipher

using namespace settings_cipher;

extern "C" void CipherSetName(const char *name, size_t /*length*/)
{
	try {
		std::lock_guard lock(keptName().mutex);
		if (name)
			keptName().name = name;
		else
			keptName().name.clear();
	} catch (...) {
		// Out of memory: the name is not used by anything.
	}
}

extern "C" int32_t CipherEncrypt(const uint8_t *in, size_t inLen, uint8_t *out, size_t *outLen)
{
	return guarded([&] { return EncryptImpl(in, inLen, out, outLen); });
}

extern "C" int32_t CipherDecrypt(const uint8_t *in, size_t inLen, uint8_t *out, size_t *outLen)
{
	return guarded([&] { return DecryptImpl(in, inLen, out, outLen); });
}

extern "C" void CipherDeleteKey(void)
{
	guarded([] {
		KeychainDelete(kKeyAccount);
		return CIPHER_SUCCESS;
	});
}
