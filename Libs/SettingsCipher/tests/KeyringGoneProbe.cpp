// Runs inside a session bus of its own (started by the test): starts a
// keyring daemon, enciphers, ends the daemon and checks that enciphering then
// fails without writing anything. Exits 0 when everything held.
#include "CipherTestSupport.h"
#include "KeyringDaemon.h"
#include "SettingsCipher/SettingsCipher.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Counts failed checks; main turns any nonzero count into exit status 1.
int failures = 0;

// Reports a failed condition on standard error and counts it without stopping, so every check
// still runs.
void check(bool condition, const char *what)
{
	if (!condition) {
		std::fprintf(stderr, "probe: %s\n", what);
		++failures;
	}
}

} // namespace

int main(int argc, char **argv)
{
	// A wrong call exits with 2, kept apart from 1, which means a check or the daemon start
	// failed.
	if (argc != 2) {
		std::fprintf(stderr, "usage: %s PASSWORD-FILE\n", argv[0]);
		return 2;
	}
	SystemLogCapture log;

	KeyringDaemon daemon(argv[1]);
	if (!daemon.running())
		return 1;

	const std::vector<uint8_t> plain(50, 0x5A);
	size_t length = 0;
	// While the daemon runs, the length call and the buffer call must succeed. This makes sure a
	// key item exists, so the later failures come from the keyring being gone and not from a
	// missing key.
	check(CipherEncrypt(plain.data(), plain.size(), nullptr, &length) == CIPHER_SUCCESS,
	      "the first encryption fails with the daemon running");
	std::vector<uint8_t> enciphered(length);
	size_t capacity = length;
	check(CipherEncrypt(plain.data(), plain.size(), enciphered.data(), &capacity) == CIPHER_SUCCESS,
	      "the buffer call fails with the daemon running");

	check(daemon.stop(), "the keyring daemon does not end");
	// After clearing, the log holds only lines from the calls made without a keyring.
	log.clear();

	// A sentinel value that a failed length call must leave as it is.
	size_t asked = 12345;
	int32_t lengthCall = CipherEncrypt(plain.data(), plain.size(), nullptr, &asked);
	check(lengthCall != CIPHER_SUCCESS, "a length call succeeds without a keyring");
	check(asked == 12345, "a failed length call changed the length");

	// Filled with 0xAA so that any write by the failed call would show.
	std::vector<uint8_t> out(enciphered.size(), 0xAA);
	capacity = out.size();
	int32_t bufferCall = CipherEncrypt(plain.data(), plain.size(), out.data(), &capacity);
	check(bufferCall != CIPHER_SUCCESS, "a buffer call succeeds without a keyring");
	check(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xAA; }),
	      "a failed buffer call wrote to the buffer");

	size_t plainLength = 0;
	check(CipherDecrypt(enciphered.data(), enciphered.size(), nullptr, &plainLength) != CIPHER_SUCCESS,
	      "deciphering succeeds without a keyring");
	// A lookup that failed because no service was reachable must not be treated as a missing item;
	// otherwise a new key would replace the stored one.
	check(!log.contains("Generate Key"), "a failed lookup made a new key");
	check(log.contains("[SecItemCopyMatching] error: -25291"), "the failed lookup was not logged");

	return failures == 0 ? 0 : 1;
}
