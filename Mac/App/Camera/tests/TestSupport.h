/*
 * Gives gtest readable QString and QStringList values in failure messages, and waits for a QFuture
 * with a time limit.
 */
#pragma once

#include <QFuture>
#include <QThread>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>

// Declared in Qt's namespace so gtest finds these overloads by argument-dependent lookup.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
	*out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *out)
{
	*out << '[' << list.join(", ").toStdString() << ']';
}
QT_END_NAMESPACE

// Waits for a future, bounded; a hang fails the test instead of the run.
template<typename T>
T await(QFuture<T> future, int limitMs = 60000)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
	// Polls every 2 ms so the deadline is checked; past it the failure is recorded and the process
	// aborts, so result() is never reached on an unfinished future.
	while (!future.isFinished() && std::chrono::steady_clock::now() < deadline)
		QThread::msleep(2);
	if (!future.isFinished()) {
		ADD_FAILURE() << "future did not finish in time";
		std::abort();
	}
	return future.result();
}
