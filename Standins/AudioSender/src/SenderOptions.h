#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the stand-in audio sender does; the misbehaving modes come from the
// environment variable KEL_AUDIO_SENDER_MODE.
enum class SenderMode {
	Normal,
	InvalidMarker, // "invalid-marker": half the blocks, then a header with marker 9
	ShortBody,     // "short-body": first an AUDIO body of 2 bytes, then the blocks
	CutBody,       // "cut-body": half the blocks, then a body cut off by a close
	NoAckRead,     // "no-ack-read": floods small AUDIO messages, never reads an ACK
	SecondSender,  // "second-sender": a second connection while the first is served
	// All the blocks in one burst, then the end at once, without reading
	// a single ACK, as a sender outside the system may end a session:
	BurstClose, // "burst-close": a close
	BurstReset, // "burst-reset": a close that resets the connection
	BurstCut,   // "burst-cut": a body cut short, then a close
};

struct SenderOptions {
	std::string host = "127.0.0.1";
	std::string port = "18401";
	double rate = 48000;
	size_t blockFrames = 480;
	uint64_t blocks = 100;   // 0: until CONTROL STOP or the end of the connection
	uint64_t firstFrame = 1; // number of the first frame of the counting pattern
	bool tone = false;	 // a 440 Hz tone instead of the counting pattern
	// The value of every sample, instead of the counting pattern.
	std::optional<int16_t> sampleValue;
	int connectTimeoutMs = 5000;
	int lingerMs = 2000;	 // how long to wait for STOP after the last block
	std::string pace;	 // FIFO that gives credit for each block (BlockCredit)
	std::string report;	 // file for the report lines
	SenderMode mode = SenderMode::Normal;
};

// Parses the arguments and KEL_AUDIO_SENDER_MODE; false on a bad argument.
bool parseSenderOptions(int argc, char **argv, SenderOptions &options);
