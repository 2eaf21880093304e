/*
 * Starts a kel-camera process with a fresh folder for its request log and overrides file, and
 * reads its port from the first line the process prints. While it runs, setOptions() replaces the
 * overrides file and clearLog() empties the log. events(), events(kind) and groupsAsked() each
 * parse the log line by line as JSON, the later ones filtering the result of events(). The
 * destructor asks the process to end and kills it if it is still running after five seconds.
 */
#include "StandinCamera.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

// Shared by every call in the process, so two folders made with the same name still get distinct
// suffixes.
std::atomic<int> gCounter{0};

} // namespace

QString StandinCamera::standinDir()
{
	// The value is joined directly to the program name, so it must end with a path separator.
	return QString::fromLocal8Bit(qgetenv("KEL_TEST_WEBCAM_DIR"));
}

QString makeTestFolder(const QString &name)
{
	QString root = QString::fromLocal8Bit(qgetenv("KEL_TEST_TMP_ROOT"));
	if (root.isEmpty())
		root = QDir::tempPath() + u'/';
	// For example, name "camera", pid 4211 and counter 0 give <root>camera-4211-0; root must end
	// in a separator, as the fallback does.
	const QString folder = root + name + u'-' + QString::number(getpid()) + u'-' +
			       QString::number(gCounter++);
	QDir().mkpath(folder);
	return folder;
}

StandinCamera::StandinCamera(const QString &profile, const QStringList &options)
	: process_(std::make_unique<QProcess>())
{
	const QString folder = makeTestFolder(QStringLiteral("camera"));
	logPath_ = folder + QStringLiteral("/requests.log");
	overridesPath_ = folder + QStringLiteral("/overrides.json");
	QStringList arguments = {QStringLiteral("--profile"), profile, QStringLiteral("--log"), logPath_,
				 QStringLiteral("--overrides"), overridesPath_};
	arguments += options;
	process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
	process_->start(standinDir() + QStringLiteral("kel-camera"), arguments);
	// Without a start, or without a first line within 30 s, port_ stays 0 and running() is false.
	if (!process_->waitForStarted(30000))
		return;
	// The first line is the port.
	while (!process_->canReadLine() && process_->waitForReadyRead(30000)) {
	}
	if (process_->canReadLine())
		port_ = process_->readLine().trimmed().toInt();
}

StandinCamera::~StandinCamera()
{
	if (process_->state() != QProcess::NotRunning) {
		process_->terminate();
		if (!process_->waitForFinished(5000)) {
			process_->kill();
			process_->waitForFinished(5000);
		}
	}
}

void StandinCamera::setOptions(const QStringList &options)
{
	nlohmann::json list = nlohmann::json::array();
	for (const QString &option : options)
		list.push_back(option.toStdString());
	// Written aside and renamed, so the camera never reads half a file.
	const QString temporary = overridesPath_ + QStringLiteral(".new");
	QFile file(temporary);
	if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
		// An empty option list is written as an empty JSON array.
		file.write(QByteArray::fromStdString(list.dump()));
		file.close();
		std::rename(temporary.toLocal8Bit().constData(), overridesPath_.toLocal8Bit().constData());
	}
}

void StandinCamera::clearLog()
{
	// The camera appends, so its next line goes to the new end.
	QFile::resize(logPath_, 0);
}

std::vector<nlohmann::json> StandinCamera::events() const
{
	std::vector<nlohmann::json> out;
	QFile file(logPath_);
	if (!file.open(QIODevice::ReadOnly))
		return out;
	while (!file.atEnd()) {
		const QByteArray line = file.readLine().trimmed();
		if (!line.isEmpty())
			out.push_back(nlohmann::json::parse(line.toStdString()));
	}
	return out;
}

std::vector<nlohmann::json> StandinCamera::events(const char *kind) const
{
	std::vector<nlohmann::json> out;
	for (auto &event : events())
		if (event["event"] == kind)
			out.push_back(event);
	return out;
}

QStringList StandinCamera::groupsAsked() const
{
	QStringList groups;
	for (auto &event : events("arrive"))
		groups << QString::fromStdString(event["group"].get<std::string>());
	return groups;
}
