#pragma once

#include <QByteArray>
#include <QList>

#include <mutex>
#include <thread>

// An HTTP server on 127.0.0.1 that keeps the head of each request exactly
// as it was sent, for what an HTTP library would hide (a header with an
// empty value, a header line of its own). Given WWW-Authenticate lines, it
// answers the first request with 401 and those lines (each a header line of
// its own); every other request gets 200 and an empty body. Port 0 takes a
// free port. Gives up after 30 seconds without a request, and takes at most
// a few.
class RecordingListener
{
public:
	explicit RecordingListener(const QList<QByteArray> &challengeLines = {}, int port = 0);
	~RecordingListener();

	bool listening() const { return port_ > 0; }
	int port() const { return port_; }

	// The request lines and headers taken so far, oldest first. A request
	// is kept before it is answered, so once the client has its answer the
	// list is complete.
	QList<QByteArray> heads() const;

private:
	void serve();
	QByteArray answerFor(int requestIndex) const;

	const QList<QByteArray> challengeLines_;
	int fd_ = -1;
	int stopPipe_[2] = {-1, -1};
	int port_ = 0;
	mutable std::mutex mutex_;
	QList<QByteArray> heads_;
	std::thread thread_;
};
