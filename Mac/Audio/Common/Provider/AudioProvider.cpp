#include "AudioProvider.h"

#include "AudioArrivalOrder.h"
#include "Driver/DriverLog.h"

#include <KELCommunicator/Protocol.h>
#include <Parfane/TaskPool.h>
#include <kel/platform/LogMarker.h>
#include <kel/platform/Paths.h>
#include <tobrix_logger/TobrixLogger.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>

using namespace kelaudio;
using KELCommunicator::Communicator;
using KELCommunicator::protocol::CONTROL;
using KELCommunicator::protocol::MARKER;
using KELCommunicator::socket::KELSocket;
using KELCommunicator::socket::SocketWriteError;

namespace {

const std::string kSeparatorLine(86, '=');

// Longest a send to the peer may block: an ACK to a sender that stopped
// reading, or the last CONTROL STOP.
constexpr std::chrono::milliseconds kSendTimeout{ 200 };

void ignoreSigpipe()
{
	struct sigaction action = {};
	action.sa_handler = SIG_IGN;
	sigemptyset(&action.sa_mask);
	action.sa_flags = 0;
	if (sigaction(SIGPIPE, &action, nullptr) != 0)
		throw std::runtime_error("Set Signal Handler failed.");
}

// Switches the event log on when the marker file exists, at the level it
// holds.
void configureLog()
{
	const auto level = kel::platform::markerLogLevel(kel::platform::tempPath("Ferrowisp.fw"));
	if (!level) {
		TobrixLogger_Init(2, nullptr);
		return;
	}
	const std::string name = fmt::format("{}{}.log", kel::platform::tempPath("KELDriver_Audio"), 1);
	TobrixLogger_Init(*level, name.c_str());
}

// Acknowledges one message; false when the peer has gone. A sender may close
// or reset its end right after its last blocks without reading a single
// ACK: the whole blocks it sent are still waiting in the socket, so the loop
// stops acknowledging and reads on until the read ends. A peer that is there
// but reads nothing still ends the connection through the send time-out.
bool acknowledge(Communicator &communicator)
{
	try {
		communicator.SendAck();
		return true;
	} catch (const SocketWriteError &error) {
		if (!error.peerGone())
			throw;
		KEL_AUDIO_LOG(kLogDanger, error.what());
		return false;
	}
}

} // namespace

AudioProvider::AudioProvider() = default;

AudioProvider::~AudioProvider()
{
	Stop();
}

void AudioProvider::Start()
{
	int32_t expected = IDLE;
	if (!_status.compare_exchange_strong(expected, RUNNING))
		return;

	ignoreSigpipe();
	configureLog();
	KEL_AUDIO_LOG(kLogInfo, kSeparatorLine.c_str());
	try {
		_threads.emplace_back(&AudioProvider::MainLoop, this);
	} catch (...) {
		_status = IDLE;
		throw;
	}
}

template<typename T>
bool AudioProvider::publish(std::shared_ptr<T> &member, std::shared_ptr<T> value)
{
	{
		std::lock_guard lock(_linkMutex);
		member = std::move(value);
	}
	// Stop takes the link objects under the same lock after it has set
	// the state; if it came first, it has not seen this one.
	return _status.load() != STOPPING;
}

void AudioProvider::MainLoop()
{
	KEL_AUDIO_LOG(kLogTrace, kEnterLine);

	// The loop keeps its own references, so Stop can release the members
	// while the loop still runs.
	std::shared_ptr<KELSocket> server;
	try {
		server = std::make_shared<KELSocket>();
		const std::string port = std::to_string(kPort);
		server->socket(KELSocket::SOCKET_DOMAIN::IPV4, KELSocket::SOCKET_TYPE::STREAM)
			.bind(kHost, port)
			.listen(1);
	} catch (const std::exception &error) {
		KEL_AUDIO_LOG(kLogDanger, error.what());
		KEL_AUDIO_LOG(kLogTrace, kLeaveLine);
		return;
	}
	if (!publish(_server, server)) {
		KEL_AUDIO_LOG(kLogTrace, kLeaveLine);
		return;
	}

	while (_status.load() != STOPPING) {
		std::shared_ptr<KELSocket> client;
		try {
			client = server->accept();
			if (!publish(_client, client))
				break;
			client->setSendTimeout(kSendTimeout);
			auto communicator = std::make_shared<Communicator>(client, Communicator::kAudioMaxBodyLength);
			if (!publish(_communicator, communicator))
				break;
			RecieveLoop(*communicator);
		} catch (const std::exception &error) {
			KEL_AUDIO_LOG(kLogDanger, error.what());
		} catch (...) {
			KEL_AUDIO_LOG(kLogDanger, "unknown failure");
		}
		// The connection is out of step: end it now rather than at the next
		// accept. Its descriptor is closed by the last holder, so a Stop
		// that holds it too never acts on a reused descriptor.
		if (client)
			client->shutdown(KELSocket::SOCKET_SHUTDOWN_MODE::BOTH);
		std::lock_guard lock(_linkMutex);
		if (_client == client) {
			_communicator.reset();
			_client.reset();
		}
	}
	KEL_AUDIO_LOG(kLogTrace, kLeaveLine);
}

void AudioProvider::RecieveLoop(Communicator &communicator)
{
	KEL_AUDIO_LOG(kLogTrace, kEnterLine);

	// Outlives the pool, so the pool's workers are joined before it goes
	// away.
	AudioArrivalOrder arrivals(_callback);
	bool peerListens = true;
	try {
		Parfane::TaskPool pool{ int(std::thread::hardware_concurrency()) };
		while (_status.load() != STOPPING) {
			auto [marker, body] = communicator.ReadData();
			KEL_AUDIO_LOGF(kLogInfo, "recieve marker = {}", uint16_t(marker));
			const Communicator::Handler handler = Communicator::Parse(marker);
			if (marker == MARKER::AUDIO) {
				arrivals.Arrived(std::move(body));
				pool.enqueue(&KELCommunicator::CommunicatorCallback::AudioProc, &arrivals,
					     std::vector<uint8_t>());
			} else {
				pool.enqueue(handler, &_callback, std::move(body));
			}
			if (peerListens && uint16_t(marker) >= uint16_t(MARKER::NOTIFICATION))
				peerListens = acknowledge(communicator);
		}
	} catch (...) {
		// The connection ended and the pool dropped the blocks it had not
		// handled yet. They arrived whole and were acknowledged, so they
		// are still played, before the next sender is taken; only a Stop
		// discards them.
		if (_status.load() != STOPPING)
			arrivals.StoreWaiting();
		throw;
	}
	KEL_AUDIO_LOG(kLogTrace, kLeaveLine);
}

void AudioProvider::Stop() noexcept
{
	int32_t expected = RUNNING;
	if (_status.compare_exchange_strong(expected, STOPPING)) {
		std::shared_ptr<Communicator> communicator;
		std::shared_ptr<KELSocket> server;
		std::shared_ptr<KELSocket> client;
		{
			std::lock_guard lock(_linkMutex);
			communicator = _communicator;
			server = _server;
			client = _client;
		}

		// The peer's socket has a send time-out, so a peer that reads
		// nothing cannot hold this up.
		try {
			if (communicator)
				communicator->SendControl(CONTROL::STOP);
		} catch (const std::exception &error) {
			KEL_AUDIO_LOG(kLogDanger, error.what());
		} catch (...) {
		}

		// Wakes a blocked accept or read of the loop thread.
		if (server)
			server->shutdown(KELSocket::SOCKET_SHUTDOWN_MODE::BOTH);
		if (client)
			client->shutdown(KELSocket::SOCKET_SHUTDOWN_MODE::BOTH);
		if (server || client)
			std::this_thread::sleep_for(std::chrono::milliseconds(200));

		// Join before closing, so no descriptor is closed while the loop
		// may still use it.
		for (std::thread &thread : _threads) {
			try {
				if (thread.joinable())
					thread.join();
			} catch (...) {
			}
		}
		_threads.clear();

		if (server)
			server->close();
		if (client)
			client->close();
		{
			std::lock_guard lock(_linkMutex);
			_communicator.reset();
			_server.reset();
			_client.reset();
		}
		KEL_AUDIO_LOG(kLogInfo, kSeparatorLine.c_str());
	}
	try {
		TobrixLogger_Init(2, nullptr);
	} catch (...) {
	}
	_status = IDLE;
}

void AudioProvider::PopData(uint8_t *data, int64_t length)
{
	_callback.PopData(data, length);
}

bool AudioProvider::IsJoining() const
{
	return _status.load() == STOPPING;
}
