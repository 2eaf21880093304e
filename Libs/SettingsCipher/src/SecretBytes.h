/*
 * Holds key and plaintext bytes in a vector that is zeroed with OPENSSL_cleanse before its storage
 * is given up, both on destruction and before a move assignment replaces it. Copies are deleted so
 * no second unwiped copy can arise; moves hand the storage over.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <openssl/crypto.h>
#include <vector>

namespace settings_cipher {

// A byte buffer for keys and deciphered data: wiped when it goes away.
class SecretBytes
{
public:
	SecretBytes() = default;
	explicit SecretBytes(size_t size) : bytes_(size) {}
	SecretBytes(const uint8_t *data, size_t size) : bytes_(data, data + size) {}
	SecretBytes(SecretBytes &&other) noexcept = default;
	SecretBytes &operator=(SecretBytes &&other) noexcept
	{
		wipe();
		bytes_ = std::move(other.bytes_);
		return *this;
	}
	SecretBytes(const SecretBytes &) = delete;
	SecretBytes &operator=(const SecretBytes &) = delete;
	~SecretBytes() { wipe(); }

	uint8_t *data() { return bytes_.data(); }
	const uint8_t *data() const { return bytes_.data(); }
	size_t size() const { return bytes_.size(); }
	bool empty() const { return bytes_.empty(); }

private:
	void wipe()
	{
		// An empty vector may have a null data pointer, so there is nothing to cleanse.
		if (!bytes_.empty())
			OPENSSL_cleanse(bytes_.data(), bytes_.size());
	}

	std::vector<uint8_t> bytes_;
};

} // namespace settings_cipher
