// The settings cipher against the real secret service of the test session.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "CipherTestSupport.h"
#include "Keychain.h"
#include "SettingsCipher/SettingsCipher.h"

#include <gtest/gtest.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace settings_cipher;

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the two calls: a length call with a null output, then a buffer call sized to that length.
// Returns the first result that is not a success.
int32_t encrypt(const Bytes &plain, Bytes &enciphered)
{
	// An empty input still needs a valid pointer.
	static const uint8_t none = 0;
	const uint8_t *in = plain.empty() ? &none : plain.data();
	size_t length = 0;
	int32_t result = CipherEncrypt(in, plain.size(), nullptr, &length);
	if (result != CIPHER_SUCCESS)
		return result;
	enciphered.assign(length, 0);
	size_t capacity = length;
	result = CipherEncrypt(in, plain.size(), enciphered.data(), &capacity);
	EXPECT_EQ(capacity, length) << "the buffer call keeps the caller's length";
	return result;
}

// The same two calls for deciphering. The second call passes length back as the capacity, which a
// successful call leaves unchanged, so plain keeps the exact size from the first call.
int32_t decrypt(const Bytes &enciphered, Bytes &plain)
{
	size_t length = 0;
	int32_t result = CipherDecrypt(enciphered.data(), enciphered.size(), nullptr, &length);
	if (result != CIPHER_SUCCESS)
		return result;
	plain.assign(length, 0);
	uint8_t none = 0;
	// An empty plaintext still gets a non-null pointer, because a null out would turn the call
	// into another length query.
	return CipherDecrypt(enciphered.data(), enciphered.size(), plain.empty() ? &none : plain.data(), &length);
}

// Fixed bytes i*7+3 cut to 8 bits (3, 10, 17, and so on), so round trips compare against known
// data without using a random source.
Bytes pattern(size_t size)
{
	Bytes bytes(size);
	for (size_t i = 0; i < size; ++i)
		bytes[i] = uint8_t(i * 7 + 3);
	return bytes;
}

// True when the raw bytes appear anywhere in a log line. The test uses it with 8-byte prefixes of
// the key and of the plaintext.
bool contains(const std::string &text, const uint8_t *bytes, size_t size)
{
	return std::search(text.begin(), text.end(), bytes, bytes + size) != text.end();
}

class SettingsCipherTest : public ::testing::Test
{
protected:
	// Deleting the key before and after each test makes every test start with no key item.
	void SetUp() override { CipherDeleteKey(); }
	void TearDown() override { CipherDeleteKey(); }

	SystemLogCapture log_;
};

TEST_F(SettingsCipherTest, FirstEncryptionMakesTheKeyAndTheNextFindsIt)
{
	ASSERT_EQ(KeychainLoad(kKeyAccount).status, KeychainItemNotFound);

	Bytes plain = pattern(40), first, second;
	ASSERT_EQ(encrypt(plain, first), CIPHER_SUCCESS);
	EXPECT_TRUE(log_.contains("Generate Key"));
	EXPECT_TRUE(log_.contains("[SecItemAdd] Success"));

	KeychainLoadResult stored = KeychainLoad(kKeyAccount);
	ASSERT_EQ(stored.status, KeychainSuccess);
	// A 32-byte key, so cipherForKey picks AES-256.
	ASSERT_EQ(stored.data.size(), 32u);

	log_.clear();
	ASSERT_EQ(encrypt(plain, second), CIPHER_SUCCESS);
	EXPECT_FALSE(log_.contains("Generate Key"));
	EXPECT_TRUE(log_.contains("[SecItemCopyMatching] Success"));
	EXPECT_NE(first, second) << "every encryption draws its own IV";

	KeychainLoadResult again = KeychainLoad(kKeyAccount);
	ASSERT_EQ(again.data.size(), 32u);
	// The second encryption reused the stored key instead of replacing it.
	EXPECT_EQ(0, std::memcmp(again.data.data(), stored.data.data(), 32));

	// Only outcomes reach the system log, never the key or the data.
	Bytes back;
	ASSERT_EQ(decrypt(first, back), CIPHER_SUCCESS);
	for (const std::string &line : log_.lines()) {
		EXPECT_FALSE(contains(line, stored.data.data(), 8)) << line;
		EXPECT_FALSE(contains(line, plain.data(), 8)) << line;
	}
}

TEST_F(SettingsCipherTest, RoundTripsAndReportsExactLengths)
{
	// Sizes on both sides of the 16-byte block: 0 and 15 pad to one block, 16 and 17 to two. For
	// example, 17 gives 16 + 16*(17/16+1) = 48 bytes including the IV.
	for (size_t size : { 0u, 15u, 16u, 17u, 100u, 10000u }) {
		SCOPED_TRACE(size);
		Bytes plain = pattern(size), enciphered, back;
		ASSERT_EQ(encrypt(plain, enciphered), CIPHER_SUCCESS);
		EXPECT_EQ(enciphered.size(), 16 + 16 * (size / 16 + 1));
		ASSERT_EQ(decrypt(enciphered, back), CIPHER_SUCCESS);
		EXPECT_EQ(back, plain);
	}
}

TEST_F(SettingsCipherTest, ArgumentAndCapacityResults)
{
	Bytes plain = pattern(20);
	size_t length = 0;

	// Null pointers are refused before the keyring is asked.
	EXPECT_EQ(CipherEncrypt(plain.data(), plain.size(), nullptr, nullptr), CIPHER_BAD_ARGUMENT);
	// A null input is refused even with zero length, and this happens before the keyring is asked,
	// which the next check confirms by finding no item.
	EXPECT_EQ(CipherEncrypt(nullptr, 0, nullptr, &length), CIPHER_BAD_ARGUMENT);
	EXPECT_EQ(CipherDecrypt(nullptr, 0, nullptr, &length), CIPHER_BAD_ARGUMENT);
	EXPECT_EQ(KeychainLoad(kKeyAccount).status, KeychainItemNotFound);

	Bytes enciphered, back;
	ASSERT_EQ(encrypt(plain, enciphered), CIPHER_SUCCESS);

	// Inputs of 16 bytes or fewer hold no ciphertext after the IV, so they are refused and length
	// is left alone.
	for (size_t size : { 0u, 15u, 16u }) {
		length = 99;
		EXPECT_EQ(CipherDecrypt(enciphered.data(), size, nullptr, &length), CIPHER_BAD_ARGUMENT) << size;
		EXPECT_EQ(length, 99u);
	}

	// One byte short: 6, and nothing written.
	Bytes out(enciphered.size() - 1, 0xAA);
	length = out.size();
	// For 20 bytes the output is 16 + 32 = 48 bytes, so a 47-byte buffer fails EncryptImpl's
	// capacity check before any IV is drawn.
	EXPECT_EQ(CipherEncrypt(plain.data(), plain.size(), out.data(), &length), CIPHER_BUFFER_TOO_SMALL);
	EXPECT_EQ(length, out.size());
	EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xAA; }));

	// Deciphering has no early check: the cipher runs into the work buffer, and a capacity of 19
	// against 20 bytes is refused before the copy.
	Bytes plainOut(plain.size() - 1, 0xAA);
	length = plainOut.size();
	EXPECT_EQ(CipherDecrypt(enciphered.data(), enciphered.size(), plainOut.data(), &length),
		  CIPHER_BUFFER_TOO_SMALL);
	EXPECT_TRUE(std::all_of(plainOut.begin(), plainOut.end(), [](uint8_t b) { return b == 0xAA; }));

	// Damaged or truncated ciphertext fails the cipher step itself.
	Bytes damaged = enciphered;
	damaged.back() ^= 0x55;
	// Removing 5 bytes leaves 27 bytes of ciphertext after the IV, which is not a whole number of
	// blocks, so the final cipher step refuses it.
	Bytes truncated(enciphered.begin(), enciphered.end() - 5);
	for (const Bytes *input : { &damaged, &truncated }) {
		length = 4242;
		int32_t result = CipherDecrypt(input->data(), input->size(), nullptr, &length);
		EXPECT_EQ(result, CIPHER_OPERATION_FAILED);
		// The failure leaves the sentinel length in place.
		EXPECT_EQ(length, 4242u);
	}
}

TEST_F(SettingsCipherTest, DeleteKeyRemovesTheItem)
{
	Bytes plain = pattern(33), enciphered, back;
	ASSERT_EQ(encrypt(plain, enciphered), CIPHER_SUCCESS);

	log_.clear();
	CipherDeleteKey();
	EXPECT_TRUE(log_.contains("[SecKeychainItemDelete] Success"));
	EXPECT_EQ(KeychainLoad(kKeyAccount).status, KeychainItemNotFound);

	// Deciphering never makes a key.
	EXPECT_EQ(decrypt(enciphered, back), CIPHER_KEY_UNAVAILABLE);
	EXPECT_EQ(KeychainLoad(kKeyAccount).status, KeychainItemNotFound);

	log_.clear();
	Bytes next;
	ASSERT_EQ(encrypt(plain, next), CIPHER_SUCCESS);
	EXPECT_TRUE(log_.contains("Generate Key"));
	// The old data was under the deleted key. The cipher carries no check
	// of its own, so a wrong key passes the padding test about once in 256
	// tries; what it must never give back is the old text.
	back.clear();
	const int32_t old = decrypt(enciphered, back);
	EXPECT_TRUE(old != CIPHER_SUCCESS || back != plain) << "the old data was read under the new key";
	ASSERT_EQ(decrypt(next, back), CIPHER_SUCCESS);
	EXPECT_EQ(back, plain);

	log_.clear();
	CipherDeleteKey();
	// The second delete finds no item, and the log shows this as a NotFound lookup.
	CipherDeleteKey();
	EXPECT_TRUE(log_.contains("[SecItemCopyMatching] NotFound"));
}

TEST_F(SettingsCipherTest, SaveFindsAnExistingItemAndUpdatesIt)
{
	SecretBytes first(32), second(32);
	std::memset(first.data(), 1, 32);
	std::memset(second.data(), 2, 32);
	// The first save adds the item; the second runs into a duplicate and falls back to an update,
	// as the two log lines show.
	ASSERT_TRUE(KeychainSave(kKeyAccount, first));
	log_.clear();
	ASSERT_TRUE(KeychainSave(kKeyAccount, second));
	EXPECT_TRUE(log_.contains("[SecItemAdd] error: Already Exist."));
	EXPECT_TRUE(log_.contains("[SecItemUpdata] Success"));

	KeychainLoadResult loaded = KeychainLoad(kKeyAccount);
	ASSERT_EQ(loaded.data.size(), 32u);
	// Every byte of second is 2, so the first byte shows which save is stored.
	EXPECT_EQ(loaded.data.data()[0], 2);
}

// A random source that fails: for key-sized requests only, or for all.
bool gFailAll = false;
// Replacement byte source: it refuses 32-byte requests (the key size), or every request when
// gFailAll is set. Other requests get 0x11 bytes, so IVs can still be drawn.
int failingBytes(unsigned char *buffer, int size)
{
	if (gFailAll || size == 32)
		return 0;
	std::memset(buffer, 0x11, size_t(size));
	return 1;
}
// Reports the source as not ready.
int failingStatus() { return 0; }

TEST_F(SettingsCipherTest, FailingRandomSourceFailsAndStoresNothing)
{
	// Static, so the method table outlives the calls that use it. The previous method is put back
	// right after each call, before any assertion can end the test.
	static RAND_METHOD failing = {};
	failing.bytes = failingBytes;
	failing.status = failingStatus;
	const RAND_METHOD *previous = RAND_get_rand_method();

	// No key yet and none can be drawn: no key of zeros is kept.
	gFailAll = false;
	ASSERT_EQ(RAND_set_rand_method(&failing), 1);
	Bytes plain = pattern(10);
	size_t length = 7;
	// Drawing the 16-byte IV succeeds but drawing the 32-byte key fails, so the call stops at key
	// creation and nothing is saved.
	int32_t withoutKey = CipherEncrypt(plain.data(), plain.size(), nullptr, &length);
	RAND_set_rand_method(previous);
	EXPECT_EQ(withoutKey, CIPHER_KEY_UNAVAILABLE);
	EXPECT_EQ(length, 7u);
	EXPECT_TRUE(log_.contains("Generate Key Failure."));
	EXPECT_EQ(KeychainLoad(kKeyAccount).status, KeychainItemNotFound);

	// With a key present, an IV that cannot be drawn fails the encryption.
	Bytes enciphered;
	// Creates the key with the normal source, so the second part has a key to find.
	ASSERT_EQ(encrypt(plain, enciphered), CIPHER_SUCCESS);
	gFailAll = true;
	ASSERT_EQ(RAND_set_rand_method(&failing), 1);
	Bytes out(enciphered.size(), 0xAA);
	length = out.size();
	// Now the IV draw fails before the key is read, and the buffer keeps its 0xAA bytes.
	int32_t withKey = CipherEncrypt(plain.data(), plain.size(), out.data(), &length);
	RAND_set_rand_method(previous);
	EXPECT_EQ(withKey, CIPHER_KEY_UNAVAILABLE);
	EXPECT_TRUE(log_.contains("Generate IV Failure."));
	EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xAA; }));
}

} // namespace
