/*
 * Support for tests that drive the main window. AlertRecorder swaps in an alert handler that logs
 * each request and answers from a queue. StandinCamera runs a helper program and learns the port
 * it prints. The free functions give a port with no listener and do whole-file reads and writes.
 */
#include "ShellTestSupport.h"

#include <QFile>
#include <QTcpServer>

void AlertRecorder::install()
{
	// The handler keeps the this pointer, so the recorder must stay alive from install() until
	// uninstall() runs.
	parvolo::desktop::setAlertHandler([this](const parvolo::desktop::AlertRequest &request) {
		seen << request;
		return answers.isEmpty() ? true : answers.takeFirst();
	});
}

void AlertRecorder::uninstall()
{
	parvolo::desktop::setAlertHandler({});
}

QStringList AlertRecorder::messages() const
{
	QStringList list;
	for (const auto &request : seen)
		list << request.message;
	return list;
}

QString standinFolder()
{
	return qEnvironmentVariable("KEL_TEST_STANDIN_DIR");
}

StandinCamera::StandinCamera(const QString &profile, const QStringList &options)
	: process_(std::make_unique<QProcess>())
{
	process_->setProgram(standinFolder() + QStringLiteral("/kel-camera"));
	process_->setArguments(QStringList{ "--profile", profile + ".json", "--port", "0" } + options);
	process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
	process_->start();
	// If the program does not start within 30 seconds, port_ stays -1.
	if (!process_->waitForStarted(30000))
		return;
	while (!process_->canReadLine() && process_->waitForReadyRead(30000)) {
	}
	// The first line the program prints is its port; a line that is not a number gives 0.
	port_ = process_->readLine().trimmed().toInt();
}

StandinCamera::~StandinCamera()
{
	process_->terminate();
	if (!process_->waitForFinished(3000))
		process_->kill();
	process_->waitForFinished(1000);
}

int closedPort()
{
	QTcpServer server;
	server.listen(QHostAddress::LocalHost, 0);
	// The server closes when it goes out of scope, so the returned port has nothing listening on
	// it.
	return server.serverPort();
}

void writeFile(const QString &path, const QByteArray &content)
{
	QFile file(path);
	if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
		file.write(content);
}

QByteArray readFile(const QString &path)
{
	QFile file(path);
	return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
