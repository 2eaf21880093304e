#pragma once

#include <QByteArray>

#include <thread>

// Takes one HTTP request on 127.0.0.1 and keeps its head exactly as it was
// sent, for what an HTTP library would hide (a header with an empty value);
// answers 200 with an empty body. Gives up after 30 seconds.
class OneRequestListener
{
public:
	explicit OneRequestListener(int port);
	~OneRequestListener();

	bool listening() const { return fd_ >= 0; }

	// The request line and headers; waits for the request to be taken.
	QByteArray head();

private:
	void serve();

	int fd_ = -1;
	QByteArray head_;
	std::thread thread_;
};
