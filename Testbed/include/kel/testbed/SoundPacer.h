#pragma once

// The pacing rule of a stand-in audio sender started with --pace, kept by
// whoever reads the sound it sends: the sender may run a fixed number of
// blocks ahead of what has been read, one byte of credit a block through a
// CreditFifo. So its blocks never pile up beyond the 31 chunks the audio
// plug-in's ring holds, however late the reader or the sender runs.

#include <kel/testbed/CreditFifo.h>

#include <cstdint>
#include <string>
#include <utility>

namespace kel::testbed {

class SoundPacer
{
public:
	// How far the sender may run ahead of what was read, in blocks: well
	// below the 31 chunks of the ring.
	static constexpr uint64_t kWindow = 8;

	// Makes or opens the FIFO at path and gives the credit of the first
	// window. blockFrames: the frames of one of the sender's blocks.
	SoundPacer(std::string path, uint64_t blockFrames)
		: fifo_(std::move(path)), blockFrames_(blockFrames ? blockFrames : 1)
	{
		fifo_.grantUpTo(kWindow);
	}

	bool isOpen() const { return fifo_.isOpen(); }
	const std::string &path() const { return fifo_.path(); }

	// The reader has read framesRead frames of the sender's sound in all:
	// gives the credit of the blocks they make room for.
	void framesRead(uint64_t framesRead) { fifo_.grantUpTo(kWindow + framesRead / blockFrames_); }

private:
	CreditFifo fifo_;
	uint64_t blockFrames_;
};

} // namespace kel::testbed
