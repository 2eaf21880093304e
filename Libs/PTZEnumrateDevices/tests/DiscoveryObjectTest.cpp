// The discovery object on its own: what it keeps of each datagram, how many
// it keeps, and a socket that happens to get descriptor 0.
#include "PTZEnumrateObject.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

class Sender
{
public:
	explicit Sender(uint16_t port) : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
	{
		to_.sin_family = AF_INET;
		to_.sin_port = htons(port);
		to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	}
	~Sender() { close(fd_); }
	bool send(const std::vector<uint8_t> &bytes)
	{
		return sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&to_),
			      sizeof(to_)) == ssize_t(bytes.size());
	}

private:
	int fd_;
	sockaddr_in to_ {};
};

bool waitForReplies(const PTZEnumrateObject &object, size_t count)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (object.GetReplies().size() < count) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

TEST(DiscoveryObjectTest, KeepsTheBytesReceivedAndABoundedNumberOfReplies)
{
	PTZEnumrateObject object;
	ASSERT_NO_THROW(object.Start());
	ASSERT_TRUE(object.IsWorking());
	Sender sender(object.LocalPort());

	const std::vector<uint8_t> datagram { 0x02, 'a', 'b', 0x03 };
	ASSERT_TRUE(sender.send(datagram));
	ASSERT_TRUE(waitForReplies(object, 1));
	EXPECT_EQ(object.GetReplies()[0], (std::vector<uint8_t> { 0x02, 'a', 'b', 0x03, 0 }));

	// Sent in steps that the receive thread can keep up with, and past the bound.
	size_t sent = 1;
	while (sent < PTZEnumrateObject::kMaxReplies + 100) {
		for (int i = 0; i < 50; ++i, ++sent)
			ASSERT_TRUE(sender.send(datagram));
		ASSERT_TRUE(waitForReplies(object, std::min(sent, PTZEnumrateObject::kMaxReplies)));
	}
	// The last step's datagrams are in flight or dropped; either way no more are kept.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(object.GetReplies().size(), PTZEnumrateObject::kMaxReplies);

	object.Stop();
	EXPECT_FALSE(object.IsWorking());
}

TEST(DiscoveryObjectTest, DescriptorZeroIsAWorkingSocket)
{
	const int saved = fcntl(0, F_DUPFD_CLOEXEC, 3);
	ASSERT_GE(saved, 0);
	close(0);
	{
		PTZEnumrateObject object;
		object.Start();
		EXPECT_TRUE(object.IsWorking());
		Sender sender(object.LocalPort());
		EXPECT_TRUE(sender.send({ 0x02, 0x03 }));
		EXPECT_TRUE(waitForReplies(object, 1));
	}
	dup2(saved, 0);
	close(saved);
}

} // namespace
