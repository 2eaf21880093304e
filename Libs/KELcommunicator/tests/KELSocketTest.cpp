/*
 * Exercises KELSocket against the POSIX layer: how its selectors map onto families and types,
 * close-on-exec, local path rules, exact error texts, short reads, moves, peer credentials, send
 * timeouts and shutdown. The later tests push whole messages through Communicator over a local
 * pair. They check that concurrent writers, small send buffers and signal interruptions never
 * split or interleave a message. socketOption reads values back from the kernel, so the checks do
 * not rest on KELSocket's own view of itself.
 */
#include "TestSupport.h"

#include <KELCommunicator/Communicator.h>
#include <kel/testing/Eventually.h>
#include <kel/testing/ThreadWait.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace kel::test;
using KELCommunicator::Communicator;
using Domain = KELSocket::SOCKET_DOMAIN;
using Type = KELSocket::SOCKET_TYPE;
using Mode = KELSocket::SOCKET_SHUTDOWN_MODE;
using KELCommunicator::socket::SocketWriteError;
using testing::MatchesRegex;
using testing::Property;
using testing::Throws;
using testing::ThrowsMessage;
using testing::HasSubstr;
using testing::StrEq;

namespace {

// Reads an int-valued SOL_SOCKET option straight from the descriptor.
int socketOption(int fd, int option)
{
	int value = 0;
	socklen_t length = sizeof(value);
	::getsockopt(fd, SOL_SOCKET, option, &value, &length);
	return value;
}

} // namespace

TEST(KELSocket, SelectorsMapToPosixValues)
{
	// Domain(7) and Type(5) are not listed values, so they must fall back to AF_INET and
	// SOCK_STREAM as the enums state.
	const struct {
		Domain domain;
		Type type;
		int family;
		int socketType;
	} cases[] = {
		{ Domain::LOCAL, Type::STREAM, AF_UNIX, SOCK_STREAM },
		{ Domain::IPV4, Type::DATAGRAM, AF_INET, SOCK_DGRAM },
		{ Domain::IPV6, Type::STREAM, AF_INET6, SOCK_STREAM },
		{ Domain(7), Type(5), AF_INET, SOCK_STREAM },
	};
	for (const auto &c : cases) {
		KELSocket socket;
		EXPECT_LT(socket.descriptor(), 0);
		socket.socket(c.domain, c.type);
		const int fd = socket.descriptor();
		ASSERT_GE(fd, 0);
		EXPECT_EQ(socketOption(fd, SO_DOMAIN), c.family);
		EXPECT_EQ(socketOption(fd, SO_TYPE), c.socketType);
		// Every new descriptor must carry FD_CLOEXEC.
		EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
	}
}

TEST(KELSocket, LocalBindReplacesStaleFileAndRefusesLongPaths)
{
	const auto folder = makeTempFolder();
	const std::string stale = (folder / "stale.sock").string();
	// A plain file already at the path must be removed by bind, not make it fail.
	std::ofstream(stale) << "left over";
	EXPECT_NO_THROW(listenLocal(stale));

	// A path that fits sun_path exactly (107 bytes and the NUL) is taken;
	// one byte more would be cut, so it is refused.
	std::string fits = folder.string() + "/";
	// Pads the path to 107 characters, so with its NUL it fills sun_path exactly. tooLong has 108
	// characters and no room left for the NUL.
	fits += std::string(107 - fits.size(), 'f');
	std::string tooLong = fits + "g";
	KELSocket good;
	good.socket(Domain::LOCAL, Type::STREAM);
	EXPECT_NO_THROW(good.bind(fits, ""));
	EXPECT_TRUE(std::filesystem::exists(fits));

	KELSocket bad;
	bad.socket(Domain::LOCAL, Type::STREAM);
	// Removing the good file first lets the next check prove that the refused bind created nothing
	// at the truncated path.
	std::filesystem::remove(fits);
	EXPECT_THAT([&] { bad.bind(tooLong, ""); }, ThrowsMessage<std::runtime_error>(StrEq("bind socket failure(-1)")));
	EXPECT_FALSE(std::filesystem::exists(fits)) << "nothing may be bound at the cut path";
	EXPECT_THAT([&] { bad.connect(tooLong, ""); }, ThrowsMessage<std::runtime_error>(StrEq("connect socket failure.")));
}

TEST(KELSocket, ErrorTexts)
{
	KELSocket ipv4;
	ipv4.socket(Domain::IPV4, Type::STREAM);
	// Names under .invalid never resolve, so bind fails at the resolver and the text carries a
	// negative number.
	EXPECT_THAT([&] { ipv4.bind("no-such-host.invalid", "80"); },
		    ThrowsMessage<std::runtime_error>(MatchesRegex(R"(bind socket failure\(-[0-9]+\))")));
	// Nothing is expected to listen on port 1 of the loopback address, so connect fails.
	EXPECT_THAT([&] { ipv4.connect("127.0.0.1", "1"); },
		    ThrowsMessage<std::runtime_error>(StrEq("connect socket failure.")));

	// A socket without a descriptor. Listen and accept fail, and null buffers are refused before
	// any system call. A read on no descriptor reports -1 with errno 9 (EBADF).
	KELSocket none;
	EXPECT_THAT([&] { none.listen(1); }, ThrowsMessage<std::runtime_error>(StrEq("listen socket failure.")));
	EXPECT_THAT([&] { none.accept(); }, ThrowsMessage<std::runtime_error>(StrEq("accept socket failure.")));
	EXPECT_THAT([&] { none.write(nullptr, 1); },
		    ThrowsMessage<std::runtime_error>(StrEq("socket write buffer is nullptr")));
	EXPECT_THAT([&] { none.read(nullptr, 1); },
		    ThrowsMessage<std::runtime_error>(StrEq("socket read buffer is nullptr")));
	uint8_t byte = 0;
	EXPECT_THAT([&] { none.read(&byte, 1); },
		    ThrowsMessage<std::runtime_error>(StrEq("socket read failure(len=-1, err=9)")));
}

TEST(KELSocket, ShortReadsKeepZeroTailAndClosedPeerReadsZero)
{
	LocalPair pair;
	const std::vector<uint8_t> forty(40, 0xab);
	EXPECT_EQ(pair.client->write(forty), 40);
	// Closing the writer makes the reader see 40 bytes and then the end of stream.
	pair.client->close();
	pair.client->close();	// harmless
	EXPECT_LT(pair.client->descriptor(), 0);

	// read(100) waits for 100 bytes or the close. It returns the whole 100-byte vector, with the
	// 60 bytes that never came left zero.
	const std::vector<uint8_t> got = pair.server->read(100);
	ASSERT_EQ(got.size(), 100u);
	EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 40), forty);
	EXPECT_EQ(std::vector<uint8_t>(got.begin() + 40, got.end()), std::vector<uint8_t>(60, 0));

	uint8_t buffer[18];
	// At end of stream a receive returns 0 instead of throwing.
	EXPECT_EQ(pair.server->read(buffer, sizeof(buffer)), 0);
}

TEST(KELSocket, WriteToVanishedPeerThrows)
{
	LocalPair pair;
	pair.server->close();
	const std::vector<uint8_t> data(18, 1);
	// The peer's descriptor is closed, so the send fails with errno 32 (EPIPE).
	EXPECT_THAT([&] { pair.client->write(data); },
		    ThrowsMessage<std::runtime_error>(StrEq("socket write failure(len=-1, err=32)")));
	// A receiver can tell that the peer has gone.
	EXPECT_THAT([&] { pair.client->write(data); },
		    Throws<SocketWriteError>(Property(&SocketWriteError::peerGone, true)));
}

TEST(KELSocket, DescriptorZeroIsADescriptor)
{
	// Free descriptor 0 so that the next socket gets it.
	const int savedStdin = ::dup(0);
	::close(0);
	{
		// With stdin closed, the new socket gets descriptor 0, which must count as open for
		// close() and for the destructor.
		KELSocket socket;
		socket.socket(Domain::LOCAL, Type::STREAM);
		EXPECT_EQ(socket.descriptor(), 0);
		socket.close();
		EXPECT_EQ(::fcntl(0, F_GETFD), -1) << "descriptor 0 must be closed";
	}
	{
		KELSocket socket;
		socket.socket(Domain::LOCAL, Type::STREAM);
		ASSERT_EQ(socket.descriptor(), 0);
	}
	// Here the destructor alone must have closed descriptor 0; stdin is then restored from the
	// saved copy.
	EXPECT_EQ(::fcntl(0, F_GETFD), -1) << "destruction must close descriptor 0";
	::dup2(savedStdin, 0);
	::close(savedStdin);
}

TEST(KELSocket, TcpListenerRebindsAtOnceAfterStop)
{
	std::string port;
	for (const char *host : { "127.0.0.1", "::1" }) {
		const Domain domain = std::string(host) == "::1" ? Domain::IPV6 : Domain::IPV4;
		for (int round = 0; round < 2; round++) {
			// Same port in the second round, while the first round's
			// connection is in TIME_WAIT on the server's side.
			KELSocket listener;
			// Round 0 binds port "0" so the system picks a free one. Round 1 binds that same port,
			// which succeeds only because the listener has SO_REUSEADDR.
			listener.socket(domain, Type::STREAM).bind(host, round == 0 ? "0" : port).listen(1);
			port = boundPort(listener);
			EXPECT_EQ(socketOption(listener.descriptor(), SO_REUSEADDR), 1);

			KELSocket client;
			client.socket(domain, Type::STREAM).connect(host, port);
			auto server = acceptWithin(listener);
			EXPECT_TRUE(::fcntl(server->descriptor(), F_GETFD) & FD_CLOEXEC);
			EXPECT_EQ(server->write("hi", 2), 2);
			char text[2];
			EXPECT_EQ(client.read(text, 2), 2);
			// The server side closing first is what leaves its end in TIME_WAIT for the next
			// round.
			server->close();	// the server closes first
			EXPECT_EQ(client.read(text, 2), 0);
			client.close();
		}
	}
}

TEST(KELSocket, MoveAndTakeOver)
{
	KELSocket first;
	first.socket(Domain::LOCAL, Type::STREAM);
	const int fd = first.descriptor();

	KELSocket second(std::move(first));
	EXPECT_EQ(second.descriptor(), fd);
	// A moved-from socket holds no descriptor, so its destructor closes nothing.
	EXPECT_LT(first.descriptor(), 0);

	KELSocket third;
	third.socket(Domain::LOCAL, Type::DATAGRAM);
	const int old = third.descriptor();
	// Taking over closes the datagram descriptor third held before. A later self take-over must
	// leave fd in place.
	third(std::move(second));
	EXPECT_EQ(third.descriptor(), fd);
	EXPECT_EQ(::fcntl(old, F_GETFD), -1) << "the replaced state closes its descriptor";
	third(std::move(third));
	EXPECT_EQ(third.descriptor(), fd);
}

TEST(KELSocket, LocalDatagrams)
{
	const auto folder = makeTempFolder();
	KELSocket receiver;
	receiver.socket(Domain::LOCAL, Type::DATAGRAM).bind((folder / "r.sock").string(), "");
	KELSocket sender;
	// connect on a datagram socket fixes the destination, so write can send without an address.
	sender.socket(Domain::LOCAL, Type::DATAGRAM).connect((folder / "r.sock").string(), "");
	EXPECT_EQ(sender.write("datagram", 8), 8);
	char text[8];
	EXPECT_EQ(receiver.read(text, 8), 8);
	EXPECT_EQ(std::string(text, 8), "datagram");
}

TEST(KELSocket, PeerCredentialsOfALocalPeer)
{
	LocalPair pair;
	const auto credentials = pair.server->peerCredentials();
	// Both ends live in this process, so the peer's pid, uid and gid are the test's own.
	ASSERT_TRUE(credentials);
	EXPECT_EQ(credentials->pid, ::getpid());
	EXPECT_EQ(credentials->uid, ::getuid());
	EXPECT_EQ(credentials->gid, ::getgid());

	KELSocket tcp;
	tcp.socket(Domain::IPV4, Type::STREAM);
	// An unconnected TCP socket has no peer credentials to report.
	EXPECT_FALSE(tcp.peerCredentials());
}

TEST(KELSocket, SendTimeoutEndsABlockedWrite)
{
	LocalPair pair;
	pair.client->setSendTimeout(std::chrono::milliseconds(50));
	// Nobody reads: the socket buffers fill up and the send runs out of time.
	const std::vector<uint8_t> big(16 << 20, 7);
	// 16 MiB outgrows the socket buffers while nobody reads, so the send times out with errno 11
	// (EAGAIN).
	EXPECT_THAT([&] { pair.client->write(big); },
		    ThrowsMessage<std::runtime_error>(StrEq("socket write failure(len=-1, err=11)")));
	// A peer that is there but reads nothing has not gone.
	EXPECT_THAT([&] { pair.client->write(big); },
		    Throws<SocketWriteError>(Property(&SocketWriteError::peerGone, false)));
}

TEST(KELSocket, ShutdownWakesABlockedReader)
{
	LocalPair pair;
	Communicator link(pair.server);
	// A shutdown before the reader blocks would not test the wake-up, so the stopper first waits
	// until some thread sits in recvfrom.
	std::thread stopper([&] {
		// Only once the reader is blocked in its receive.
		EXPECT_TRUE(kel::testing::eventually([] { return kel::testing::aThreadWaitsIn({ SYS_recvfrom }); }));
		pair.server->shutdown(Mode::BOTH);
	});
	// After the shutdown the header read gets 0 bytes, which ReadData reports as a read failure.
	EXPECT_THAT([&] { link.ReadData(); }, ThrowsMessage<std::runtime_error>(StrEq("socket read failure.")));
	stopper.join();
}

TEST(KELSocket, ConcurrentWritersNeverInterleave)
{
	LocalPair pair;
	// A small send buffer forces partial sends of every large message.
	const int small = 4096;
	::setsockopt(pair.client->descriptor(), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));

	// Four writers send 12 messages each with 300000-byte bodies. With a 4096-byte send buffer
	// every message takes many partial sends, which is where interleaving would show.
	constexpr int kThreads = 4;
	constexpr int kMessages = 12;
	constexpr size_t kBody = 300000;
	Communicator sender(pair.client);
	std::vector<std::thread> writers;
	for (int t = 0; t < kThreads; t++)
		writers.emplace_back([&, t] {
			const std::vector<uint8_t> body(kBody, uint8_t(t + 1));
			for (int m = 0; m < kMessages; m++)
				sender.SendResp(KELCommunicator::protocol::REQ_RESP(t), body);
		});

	// Reading on this thread while the writers run keeps the small buffer draining; otherwise the
	// writers would stay blocked.
	Communicator receiver(pair.server);
	std::vector<int> perThread(kThreads, 0);
	for (int i = 0; i < kThreads * kMessages; i++) {
		auto [marker, body] = receiver.ReadData();
		ASSERT_EQ(marker, KELCommunicator::protocol::MARKER::RESP);
		// Each RESP body is the 2-byte REQ_RESP code plus the data. Byte 0 is the low byte of the
		// code, which is the writer's index t.
		ASSERT_EQ(body.size(), kBody + 2);
		const int t = body[0];
		ASSERT_LT(t, kThreads);
		// All 300000 data bytes must equal the writer's fill value t + 1, or bytes of another
		// message got in.
		ASSERT_EQ(std::count(body.begin() + 2, body.end(), uint8_t(t + 1)), long(kBody))
			<< "message " << i << " holds bytes of another writer";
		perThread[t]++;
	}
	for (auto &writer : writers)
		writer.join();
	// Each writer's 12 messages arrived, no more and no fewer.
	EXPECT_EQ(perThread, std::vector<int>(kThreads, kMessages));
}

TEST(KELSocket, SignalsDoNotCutAMessage)
{
	// A handler without SA_RESTART: a blocked send returns early, with the
	// part it has sent so far.
	struct sigaction action {};
	struct sigaction previous {};
	action.sa_handler = [](int) {};
	sigemptyset(&action.sa_mask);
	::sigaction(SIGUSR1, &action, &previous);

	LocalPair pair;
	constexpr size_t kBody = 4 << 20;
	std::atomic<bool> done = false;
	// kBody + 20 is the 18-byte header, the 2-byte code and the 4 MiB of data.
	int32_t sent = -1;
	std::string error;
	std::thread sender([&] {
		try {
			Communicator link(pair.client);
			sent = link.SendResp(KELCommunicator::protocol::REQ_RESP(1), std::vector<uint8_t>(kBody, 9));
		} catch (const std::exception &e) {
			error = e.what();
		}
		// The reader sees the end right after whatever was sent.
		pair.client->shutdown(Mode::WRITE);
		// Tells the reader loop to stop signalling the sender.
		done = true;
	});

	// Interrupt the sender again and again while it waits for room.
	std::vector<uint8_t> got;
	std::vector<uint8_t> chunk(64 << 10);
	while (got.size() < kBody + 20) {
		// Signals only a sender still working, then sleeps briefly so it can block again before
		// the next read.
		if (!done)
			::pthread_kill(sender.native_handle(), SIGUSR1);
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
		if (done && got.size() >= kBody + 20)
			break;
		// Never asks for more than the rest of the message, so the loop stops at exactly kBody +
		// 20 bytes. A result of 0 or less means the stream ended early.
		const size_t want = std::min(chunk.size(), kBody + 20 - got.size());
		const int received = pair.server->read(chunk.data(), want);
		if (received <= 0)
			break;
		got.insert(got.end(), chunk.begin(), chunk.begin() + received);
	}
	sender.join();
	::sigaction(SIGUSR1, &previous, nullptr);

	// No error and the full size returned: sends cut short by a signal were resumed, not dropped.
	EXPECT_EQ(error, "");
	EXPECT_EQ(sent, int32_t(kBody + 20));
	ASSERT_EQ(got.size(), kBody + 20);
	// Data starts after the 20 bytes of header and code.
	EXPECT_EQ(std::count(got.begin() + 20, got.end(), 9), long(kBody));
}
