// Status inquiries against stand-in cameras that take 100 ms per group:
// five cameras (one per family) asked at once against a single camera. The
// five should take little longer than the one, since nothing waits in line.
#include <parvolo/camera/CgiClient.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>

#include <memory>
#include <vector>

namespace {

// One started camera process. port is the first line it prints, and user, password and codec fill
// each inquiry's record.
struct Camera {
	std::unique_ptr<QProcess> process;
	QString port;
	const char *user;
	const char *password;
	int64_t codec;
};

std::vector<Camera> &cameras()
{
	static std::vector<Camera> all;
	return all;
}

void startCameras()
{
	const struct {
		const char *profile, *user, *password;
		int64_t codec;
	} profiles[] = {
		{"tolvek", "admin", "Tolvek:pw 1", 1}, {"veska", "admin", "Veska@pw", 1},
		{"quadel", "operator", "Quadel pw", 2}, {"ombrel", "admin", "Ombrel/pw", 1},
		{"corvik", "admin", "Corvik:pw", 1},
	};
	for (const auto &p : profiles) {
		Camera camera{std::make_unique<QProcess>(), {}, p.user, p.password, p.codec};
		camera.process->start(KEL_STANDIN_DIR "kel-camera",
				      {"--profile", p.profile, "--delay", "all=100"});
		camera.process->waitForStarted(5000);
		// Reads until a whole line is buffered or a five-second wait for more output fails. The
		// next line read is taken as the port.
		while (!camera.process->canReadLine() && camera.process->waitForReadyRead(5000)) {
		}
		camera.port = QString::fromUtf8(camera.process->readLine().trimmed());
		cameras().push_back(std::move(camera));
	}
}

void stopCameras()
{
	for (Camera &camera : cameras()) {
		camera.process->terminate();
		camera.process->waitForFinished(5000);
	}
	// Emptying the static list destroys the QProcess objects after their processes have been asked
	// to end.
	cameras().clear();
}

QFuture<CameraResult> statusOf(const Camera &camera)
{
	CameraDataSt value = CameraDataSt::init(1);
	value.IPAddress = "127.0.0.1";
	value.HTTPPort = camera.port;
	value.User = camera.user;
	value.Pasword = camera.password;
	value.CodecNo = camera.codec;
	// Each inquiry gets a client of its own, made from the record's user and password, as
	// CgiClient expects one per inquiry.
	return CgiClient(value.User, value.Pasword).InquireStatus(std::make_shared<CameraData>(value));
}

void inquire(benchmark::State &state, size_t count)
{
	for (auto _ : state) {
		// All inquiries are started before any result is read, so an iteration lasts about as long
		// as the slowest one, not the sum. result() blocks until each finishes.
		std::vector<QFuture<CameraResult>> inquiries;
		for (size_t i = 0; i < count; ++i)
			inquiries.push_back(statusOf(cameras()[i]));
		for (auto &inquiry : inquiries) {
			if (inquiry.result().code != CGI_ERRCODE::Connected)
				state.SkipWithError("a status inquiry failed");
		}
	}
}

void BM_StatusInquiryOneCamera(benchmark::State &state)
{
	inquire(state, 1);
}

void BM_StatusInquiryFiveCamerasAtOnce(benchmark::State &state)
{
	inquire(state, 5);
}

} // namespace

// Real time is measured because the work runs on other threads, not on the benchmark thread.
BENCHMARK(BM_StatusInquiryOneCamera)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StatusInquiryFiveCamerasAtOnce)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
	// The application object must exist before any request, since HTTPClient needs it.
	QCoreApplication app(argc, argv);
	benchmark::Initialize(&argc, argv);
	startCameras();
	benchmark::RunSpecifiedBenchmarks();
	stopCameras();
	benchmark::Shutdown();
	return 0;
}
