#pragma once

// Writes interleaved little-endian PCM to a RIFF/WAVE file: signed samples
// of 16 bits or more, as the stream format gives them.

#include <cstdint>
#include <cstdio>
#include <string>

namespace kel::audioserver {

class WavWriter
{
public:
	WavWriter(const std::string &path, uint32_t sampleRate, uint16_t channels, uint16_t bitsPerSample);
	WavWriter(const WavWriter &) = delete;
	WavWriter &operator=(const WavWriter &) = delete;
	// Completes the header.
	~WavWriter();

	bool isOpen() const { return file_ != nullptr; }
	bool write(const void *samples, size_t bytes);
	bool close();

private:
	void writeHeader();

	std::FILE *file_ = nullptr;
	uint32_t sampleRate_;
	uint16_t channels_;
	uint16_t bitsPerSample_;
	uint64_t dataBytes_ = 0;
};

} // namespace kel::audioserver
