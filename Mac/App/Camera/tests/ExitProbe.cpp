// A program that ends while camera inquiries are still under way.
//
//   parvolo_http_exit_probe ANSWERING_PORT SILENT_PORT SILENT_LOG COUNT
//
// Sends COUNT inquiries to the camera on SILENT_PORT, which never answers,
// and waits until its request log SILENT_LOG shows them all arrived; then
// sends COUNT to the camera on ANSWERING_PORT, waits for their answers and
// leaves main at once, while their sessions are still being released.
//
// The application object's clean-up routines run when it goes; the last of
// them (added first) lists the threads still alive then, by name, on
// standard output. Exit status 0 when only the main thread was left, 3 when
// another one was, 4 when an inquiry cut off by the end gave no error, 5
// when one sent after the end did not end at once with an error. A
// sanitizer build also reports what the program left allocated.
#include <parvolo/camera/HTTPClient.h>
#include <parvolo/camera/QueryCommands.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

bool gThreadsLeft = false;
bool gSilentUnanswered = false;
const std::vector<QFuture<HttpResult>> *gSilent = nullptr;

// The names of the threads other than this one; a thread that ends while
// they are read is left out.
QStringList otherThreads()
{
	QStringList names;
	const QString self = QString::number(getpid());
	const QDir tasks(QStringLiteral("/proc/self/task"));
	for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
		QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
		if (task != self && comm.open(QIODevice::ReadOnly))
			names << QString::fromUtf8(comm.readAll().trimmed());
	}
	return names;
}

void reportAtExit()
{
	// A thread that Qt has waited for still takes a moment to leave the
	// system's list; one that runs on stays there.
	QStringList left = otherThreads();
	for (int i = 0; i < 2000 && !left.isEmpty(); ++i) {
		QThread::msleep(5);
		left = otherThreads();
	}
	for (const QString &name : left)
		std::printf("thread left: %s\n", qPrintable(name));
	gThreadsLeft = !left.isEmpty();
	for (const QFuture<HttpResult> &future : *gSilent)
		if (!future.isFinished() || future.resultCount() != 1 || !future.result().error)
			gSilentUnanswered = true;
	std::fflush(stdout);
}

QUrl inquiryUrl(const char *port)
{
	return *InquiryUrl(QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(port) + u'/',
			   QueryCommands::system);
}

bool waitFor(const std::function<bool()> &condition)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!condition()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		QThread::msleep(2);
	}
	return true;
}

int arrivals(const char *logPath)
{
	QFile log(QString::fromLocal8Bit(logPath));
	log.open(QIODevice::ReadOnly);
	return int(log.readAll().count("\"event\":\"arrive\""));
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 5) {
		std::fprintf(stderr, "usage: %s ANSWERING_PORT SILENT_PORT SILENT_LOG COUNT\n", argv[0]);
		return 64;
	}
	const int count = std::atoi(argv[4]);
	std::vector<QFuture<HttpResult>> silent;
	gSilent = &silent;
	{
		QCoreApplication app(argc, argv);
		qAddPostRoutine(reportAtExit);

		HTTPClient client(QStringLiteral("admin"), QStringLiteral("pw"));
		for (int i = 0; i < count; ++i)
			silent.push_back(client.runHTTPMethod(inquiryUrl(argv[2])));
		if (!waitFor([&] { return arrivals(argv[3]) >= count; })) {
			std::fprintf(stderr, "the silent camera never saw every inquiry\n");
			return 2;
		}

		std::vector<QFuture<HttpResult>> answered;
		for (int i = 0; i < count; ++i)
			answered.push_back(client.runHTTPMethod(inquiryUrl(argv[1])));
		for (const QFuture<HttpResult> &future : answered) {
			if (!waitFor([&] { return future.isFinished(); }) || future.result().error) {
				std::fprintf(stderr, "an answered inquiry failed\n");
				return 2;
			}
		}
	}
	if (gThreadsLeft)
		return 3;
	if (gSilentUnanswered)
		return 4;
	// Without an application object nothing would deliver the answer.
	QFuture<HttpResult> late = HTTPClient(QString(), QString()).runHTTPMethod(inquiryUrl(argv[1]));
	return late.isFinished() && late.resultCount() == 1 && late.result().error ? 0 : 5;
}
