#pragma once

// Helpers for driving the real main window in tests.

#include <parvolo/desktop/Alert.h>

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
	*os << '"' << text.toStdString() << '"';
}

// Every alert the window shows, answered from a queue ("OK" when empty).
struct AlertRecorder {
	QList<parvolo::desktop::AlertRequest> seen;
	QList<bool> answers;

	void install();
	static void uninstall();
	QStringList messages() const;
};

// One stand-in camera process on 127.0.0.1.
class StandinCamera
{
public:
	StandinCamera(const QString &profile, const QStringList &options = {});
	~StandinCamera();

	int port() const { return port_; }
	QString portText() const { return QString::number(port_); }

private:
	std::unique_ptr<QProcess> process_;
	int port_ = -1;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

// The folder of the stand-in programs.
QString standinFolder();

// Writes a file, replacing it.
void writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);
