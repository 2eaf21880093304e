/*
 * Writes a canonical 44-byte PCM WAV file. The header goes out on opening with no data, samples
 * are appended and counted, and close() writes the header again with the count. When the file
 * cannot be opened, every call returns false.
 */
#include <AudioServer/WavWriter.h>

#include <cstring>

namespace kel::audioserver {

namespace {

void put16(uint8_t *at, uint16_t value)
{
	at[0] = uint8_t(value);
	at[1] = uint8_t(value >> 8);
}

void put32(uint8_t *at, uint32_t value)
{
	for (int i = 0; i < 4; i++)
		at[i] = uint8_t(value >> (8 * i));
}

} // namespace

WavWriter::WavWriter(const std::string &path, uint32_t sampleRate, uint16_t channels, uint16_t bitsPerSample)
	: sampleRate_(sampleRate), channels_(channels), bitsPerSample_(bitsPerSample)
{
	file_ = std::fopen(path.c_str(), "wb");
	if (file_)
		writeHeader();
}

WavWriter::~WavWriter()
{
	close();
}

void WavWriter::writeHeader()
{
	const uint16_t blockAlign = uint16_t(channels_ * (bitsPerSample_ / 8));
	// Capped so that the RIFF size 36 + dataBytes still fits in 32 bits: 0xFFFFFFDB + 36 =
	// 0xFFFFFFFF.
	const uint32_t dataBytes = dataBytes_ > 0xFFFFFFDBull ? 0xFFFFFFDBu : uint32_t(dataBytes_);
	uint8_t header[44];
	std::memcpy(header, "RIFF", 4);
	put32(header + 4, 36 + dataBytes);
	std::memcpy(header + 8, "WAVEfmt ", 8);
	put32(header + 16, 16);
	put16(header + 20, 1); // PCM
	put16(header + 22, channels_);
	put32(header + 24, sampleRate_);
	// Bytes per second; mono 24-bit at 32000 Hz gives 32000 × 3 = 96000.
	put32(header + 28, sampleRate_ * blockAlign);
	put16(header + 32, blockAlign);
	put16(header + 34, bitsPerSample_);
	std::memcpy(header + 36, "data", 4);
	put32(header + 40, dataBytes);
	std::fseek(file_, 0, SEEK_SET);
	std::fwrite(header, 1, sizeof(header), file_);
	// Back to the end, so later writes append after the samples.
	std::fseek(file_, 0, SEEK_END);
}

bool WavWriter::write(const void *samples, size_t bytes)
{
	if (!file_)
		return false;
	if (std::fwrite(samples, 1, bytes, file_) != bytes)
		return false;
	dataBytes_ += bytes;
	return true;
}

bool WavWriter::close()
{
	if (!file_)
		return false;
	writeHeader();
	const bool closed = std::fclose(file_) == 0;
	file_ = nullptr;
	return closed;
}

} // namespace kel::audioserver
