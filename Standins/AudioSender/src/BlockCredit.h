#pragma once

#include <chrono>
#include <functional>
#include <string>

// Credit for blocks from whoever reads the sound: each byte read from a FIFO
// lets the sender send one more block. A sender paced this way never runs
// further ahead of the reader than the credit it was given, however late
// either of them runs, so its blocks never pile up beyond what the
// receiver's ring holds.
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
