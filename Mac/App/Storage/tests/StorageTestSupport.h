/*
 * Shared helpers for the storage tests. TestHome makes a unique temporary folder and points
 * KEL_TEST_HOME at it, and the path helpers name the settings folder and files under it. readFile
 * and writeFile read or replace a whole file and signal failure simply.
 */
#pragma once

#include <kel/platform/Paths.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <string>

// A throwaway home folder for one test: the settings folder goes under it.
class TestHome
{
public:
	TestHome()
	{
		std::string pattern = kel::platform::tempPath("home.XXXXXX");
		// If mkdtemp fails, path_ stays empty: the variable is set to an empty value and the
		// destructor removes nothing.
		if (mkdtemp(pattern.data()))
			path_ = QString::fromStdString(pattern);
		qputenv("KEL_TEST_HOME", path_.toUtf8());
	}
	~TestHome()
	{
		if (!path_.isEmpty())
			QDir(path_).removeRecursively();
	}
	TestHome(const TestHome &) = delete;
	TestHome &operator=(const TestHome &) = delete;

	const QString &path() const { return path_; }
	QString settings() const { return path_ + QStringLiteral("/Library/Application Support/Zemi/Parvolo"); }
	QString file(const QString &name) const { return settings() + u'/' + name; }

private:
	QString path_;
};

inline QByteArray readFile(const QString &path)
{
	QFile file(path);
	// A missing or unreadable file reads the same as an empty one.
	return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
	QFile file(path);
	// Truncate ensures a shorter content leaves no old tail; the result is true only when every
	// byte was written.
	return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
