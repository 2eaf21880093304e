#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace kel::testbed {

// The taking side of a sender's credit (CreditFifo.h gives it): each byte
// read from the FIFO lets the sender send one more block. A sender paced this
// way never runs further ahead of the reader than the credit it was given,
// however late either of them runs (SoundPacer.h).
class BlockCredit
{
public:
	// Opens the FIFO at path; an empty path gives unlimited credit.
	explicit BlockCredit(const std::string &path);
	BlockCredit(const BlockCredit &) = delete;
	BlockCredit &operator=(const BlockCredit &) = delete;
	~BlockCredit();

	// False when the FIFO could not be opened.
	bool usable() const { return usable_; }

	// Waits for one block's credit: true when it came, or when the writer
	// has gone (credit is unlimited from then on); false when giveUp says
	// so or none came within timeout.
	bool take(const std::function<bool()> &giveUp, std::chrono::milliseconds timeout);

private:
	int fd_ = -1;
	bool usable_ = true;
};

} // namespace kel::testbed
