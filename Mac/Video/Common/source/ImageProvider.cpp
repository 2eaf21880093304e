#include "ImageProvider.h"

#include "Log.h"
#include "Slot.h"

#include <Parfane/TaskPool.h>
#include <kel/platform/LogMarker.h>
#include <kel/platform/Paths.h>
#include <kel/platform/ProcessLauncher.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

using KELCommunicator::Communicator;
using KELCommunicator::socket::KELSocket;

namespace {

// Global to this build of the plug-in: they pace the retry wait and let Stop
// wake it.
std::mutex gRetryMutex;
std::condition_variable gRetryCondition;

const std::string kSeparator(92, '=');

// The least time between two connection attempts. Test builds can stretch
// it, so that a stop in the wait is told apart from one that waits it out.
std::chrono::milliseconds RetryWait()
{
	constexpr std::chrono::milliseconds kRetryWait{ 500 };
	if (auto wait = kel::platform::testOverride("KEL_TEST_RETRY_WAIT_MS")) {
		char *end = nullptr;
		const long milliseconds = std::strtol(wait->c_str(), &end, 10);
		if (*end == '\0' && milliseconds > 0)
			return std::chrono::milliseconds(milliseconds);
	}
	return kRetryWait;
}

} // namespace

ImageProvider::~ImageProvider()
{
	Stop();
}

bool ImageProvider::IsJoining() const
{
	return _status.load() != RUNNING;
}

void ImageProvider::Start()
{
	std::lock_guard control(_control);
	STATUS expected = IDLE;
	if (!_status.compare_exchange_strong(expected, RUNNING))
		return;

	struct sigaction action {};
	action.sa_handler = SIG_IGN;
	sigemptyset(&action.sa_mask);
	action.sa_flags = 0;
	if (sigaction(SIGPIPE, &action, nullptr) != 0)
		throw std::runtime_error("Set Signal Handler failed.");

	if (auto level = kel::platform::markerLogLevel(kel::platform::tempPath("Ferrowisp.fw"))) {
		const std::string logFile =
			kel::platform::tempPath(fmt::format("{}{}.log", "KELDriver_Video", ThisSlot().index));
		TobrixLogger_Init(*level, logFile.c_str());
	} else {
		TobrixLogger_Init(2, nullptr);
	}
	KEL_LOG_AS(kelvideo::Info, kSeparator, "Start");

	_threads.emplace_back([this] { MainLoop(); });
}

void ImageProvider::Stop()
{
	std::lock_guard control(_control);
	{
		std::lock_guard lock(gRetryMutex);
		_status.store(STOPPING);
	}
	gRetryCondition.notify_all();

	_callback.ResetImage();

	// The peer may be gone or may have stopped reading: the send is bounded
	// by the socket's send time-out, and no failure of it may reach the host.
	if (auto communicator = _communicator.load()) {
		try {
			communicator->SendControl(KELCommunicator::protocol::CONTROL::STOP);
		} catch (const std::exception &failure) {
			KEL_LOG_AS(kelvideo::Danger, failure.what(), "Stop");
		} catch (...) {
			KEL_LOG_AS(kelvideo::Danger, "unknown failure", "Stop");
		}
	}

	if (auto server = _server.load())
		server->shutdown(KELSocket::SOCKET_SHUTDOWN_MODE::BOTH);
	if (auto client = _client.load())
		client->shutdown(KELSocket::SOCKET_SHUTDOWN_MODE::BOTH);

	for (auto &thread : _threads)
		thread.join();
	_threads.clear();

	if (auto server = _server.load())
		server->close();
	if (auto client = _client.load())
		client->close();
	// Nobody can connect any more; a program still connected keeps its
	// connection without the file.
	_socketFolder.reset();

	_communicator.store(nullptr);
	_server.store(nullptr);
	_client.store(nullptr);

	KEL_LOG_AS(kelvideo::Info, kSeparator, "Stop");
	TobrixLogger_Init(2, nullptr);
	_status.store(IDLE);
}

void ImageProvider::GetImage(uint8_t *plane0, size_t plane0Length, uint8_t *plane1, size_t plane1Length)
{
	GetImage(Plane{ plane0, plane0Length, 1, plane0Length }, Plane{ plane1, plane1Length, 1, plane1Length });
}

namespace {

void CopyRows(const ImageProvider::Plane &plane, const uint8_t *from)
{
	if (plane.bytesPerRow == plane.width) {
		std::memcpy(plane.base, from, plane.pictureBytes());
		return;
	}
	for (size_t row = 0; row < plane.rows; ++row)
		std::memcpy(plane.base + row * plane.bytesPerRow, from + row * plane.width, plane.width);
}

void ZeroRows(const ImageProvider::Plane &plane)
{
	if (plane.bytesPerRow == plane.width) {
		std::memset(plane.base, 0, plane.pictureBytes());
		return;
	}
	for (size_t row = 0; row < plane.rows; ++row)
		std::memset(plane.base + row * plane.bytesPerRow, 0, plane.width);
}

} // namespace

void ImageProvider::GetImage(const Plane &plane0, const Plane &plane1)
{
	if (!plane0.base || !plane1.base || plane0.bytesPerRow < plane0.width || plane1.bytesPerRow < plane1.width)
		return;
	if (_callback.IsImageReady()) {
		// One reference to the latest image, copied straight into the
		// planes: the frame is copied once per buffer.
		auto image = _callback.LatestImage();
		if (image && image->data.size() >= plane0.pictureBytes() + plane1.pictureBytes()) {
			CopyRows(plane0, image->data.data());
			CopyRows(plane1, image->data.data() + plane0.pictureBytes());
			return;
		}
	}
	ZeroRows(plane0);
	ZeroRows(plane1);
}

void ImageProvider::InvokeWebcam(const std::string &socketPath)
{
	KEL_TRACE();
	const std::string program = kel::platform::webcamFolder() + "Webcam";
	if (!kel::platform::launchDetached(program, { "-LLumoraLauncher", socketPath,
						      std::to_string(ThisSlot().index) }))
		throw std::runtime_error(fmt::format("launch failure({})", program));
}

void ImageProvider::Accept()
{
	auto client = _server.load()->accept();
	_client.store(client);
	// Only a program of our own user may feed the camera.
	const auto peer = client->peerCredentials();
	if (!peer || peer->uid != geteuid())
		throw std::runtime_error("peer refused.");
	client->setSendTimeout(kSendTimeout);
}

void ImageProvider::MainLoop()
{
	KEL_TRACE();
	std::string socketPath;
	try {
		_socketFolder = std::make_unique<SocketFolder>();
		socketPath = _socketFolder->socketPath();
		auto server = std::make_shared<KELSocket>();
		_server.store(server);
		server->socket(KELSocket::SOCKET_DOMAIN::LOCAL, KELSocket::SOCKET_TYPE::STREAM);
		server->bind(socketPath, "");
		_socketFolder->SocketBound();
		server->listen(1);
	} catch (const std::exception &failure) {
		KEL_LOG_AS(kelvideo::Danger, failure.what(), "MainLoop");
		return;
	}
	if (_status.load() != RUNNING)
		return;

	while (_status.load() == RUNNING) {
		try {
			InvokeWebcam(socketPath);
			Accept();
			// Stop may have passed by while we accepted.
			if (_status.load() == RUNNING) {
				auto communicator = std::make_shared<Communicator>(
					std::weak_ptr<KELCommunicator::socket::IKELSocket>(_client.load()),
					Communicator::kVideoMaxBodyLength);
				_communicator.store(communicator);
				RecieveLoop(*communicator);
			}
		} catch (const std::exception &failure) {
			KEL_LOG_AS(kelvideo::Danger, failure.what(), "MainLoop");
		} catch (...) {
			KEL_LOG_AS(kelvideo::Danger, "unknown failure", "MainLoop");
		}

		// A failed connection is of no further use: let it close, so that a
		// program still holding it sees the end.
		if (_status.load() == RUNNING) {
			_communicator.store(nullptr);
			_client.store(nullptr);
		}
		_callback.ResetImage();

		std::unique_lock lock(gRetryMutex);
		gRetryCondition.wait_for(lock, RetryWait(), [this] { return _status.load() != RUNNING; });
	}
}

void ImageProvider::RecieveLoop(Communicator &communicator)
{
	KEL_TRACE();
	Parfane::TaskPool pool{ int(std::thread::hardware_concurrency()) };
	while (_status.load() == RUNNING) {
		auto [marker, body] = communicator.ReadData();
		KEL_LOG(kelvideo::Info, fmt::format("recieve marker = {}", uint16_t(marker)));
		const auto handler = Communicator::Parse(marker);
		pool.enqueue(handler, static_cast<KELCommunicator::CommunicatorCallback *>(&_callback),
			     std::move(body));
		if (uint16_t(marker) >= uint16_t(KELCommunicator::protocol::MARKER::NOTIFICATION))
			communicator.SendAck();
	}
}
