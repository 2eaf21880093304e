// Without a destination of their own, test builds send the inquiry to the
// discovery port on loopback instead of broadcasting it.
#include "PTZEnumrateDevices.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TEST(DiscoveryDefaultDestination, TestBuildsAskLoopbackNotTheNetwork)
{
	int listener = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	ASSERT_GE(listener, 0);
	sockaddr_in address {};
	address.sin_family = AF_INET;
	address.sin_port = htons(52380);
	inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
	ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);

	// Clears the variable that the other tests set through pointDiscoveryAt, so the library falls
	// back to its built-in destination.
	unsetenv("KEL_TEST_DISCOVERY_DEST");
	ASSERT_EQ(EnumrateDevices_Open(), 0);
	ASSERT_EQ(EnumrateDevices_Search(), 0);

	pollfd wait { listener, POLLIN, 0 };
	// Waits up to 30 s for one datagram on the loopback port.
	ASSERT_EQ(poll(&wait, 1, 30000), 1) << "no inquiry reached the loopback discovery port";
	unsigned char request[64];
	ssize_t length = recv(listener, request, sizeof(request), 0);
	const unsigned char expected[] = { 0x02, 'E', 'N', 'Q', ':', 'n', 'e', 't', 'w', 'o', 'r', 'k', 0xFF, 0x03 };
	// recv reads into 64 bytes, so a longer or shorter inquiry shows up as a length other than
	// these 14 bytes.
	ASSERT_EQ(length, ssize_t(sizeof(expected)));
	EXPECT_EQ(memcmp(request, expected, sizeof(expected)), 0);
	close(listener);
}
