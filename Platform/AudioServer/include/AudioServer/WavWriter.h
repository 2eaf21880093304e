#pragma once

// Writes interleaved signed 16-bit PCM to a RIFF/WAVE file.

#include <cstdint>
#include <cstdio>
#include <string>

namespace kel::audioserver {

class WavWriter
{
public:
	WavWriter(const std::string &path, uint32_t sampleRate, uint16_t channels);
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
	uint64_t dataBytes_ = 0;
};

} // namespace kel::audioserver
