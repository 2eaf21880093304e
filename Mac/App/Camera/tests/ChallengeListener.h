#pragma once

#include <QByteArray>
#include <QList>

#include <mutex>
#include <thread>

// An HTTP server on 127.0.0.1 that answers the first request with 401 and
// the given WWW-Authenticate lines (each one a header line of its own) and
// every later request with 200 and an empty body. It keeps the head of each
// request exactly as it was sent. Gives up after 30 seconds without a
// request, and takes at most a few.
class ChallengeListener
{
public:
	explicit ChallengeListener(const QList<QByteArray> &challengeLines);
	~ChallengeListener();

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
