#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

class QProcess;

// One stand-in camera process (kel-camera) on 127.0.0.1 with its request log.
class StandinCamera
{
public:
	// profile: a file name in the stand-ins' camera-profiles folder.
	explicit StandinCamera(const QString &profile, const QStringList &options = {});
	~StandinCamera();

	bool running() const { return port_ > 0; }
	int port() const { return port_; }
	QString portText() const { return QString::number(port_); }

	// Options applied on top of the start options from the next request
	// on (the camera is not restarted). An empty list goes back to them.
	void setOptions(const QStringList &options);

	// Forgets the events logged so far.
	void clearLog();
	// The file the camera logs its events to, one JSON object a line.
	QString logPath() const { return logPath_; }

	// Every logged event so far, oldest first.
	std::vector<nlohmann::json> events() const;
	// Only the events of one kind ("arrive", "answer", "close").
	std::vector<nlohmann::json> events(const char *kind) const;
	// The groups asked for (arrivals), in arrival order.
	QStringList groupsAsked() const;

	// The folder of the stand-in programs.
	static QString standinDir();

private:
	std::unique_ptr<QProcess> process_;
	QString logPath_;
	QString overridesPath_;
	int port_ = 0;
};

// A fresh folder under the test's temporary root.
QString makeTestFolder(const QString &name);
