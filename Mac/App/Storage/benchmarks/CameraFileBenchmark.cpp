// Enciphering and writing the camera file (key from the keyring of the
// session: run under scripts/sandbox.sh), against a plain copy of the same
// bytes for scale.
#include <parvolo/storage/DataUrl.h>
#include <parvolo/storage/Document.h>
#include <parvolo/storage/Encryptor.h>

#include <kel/platform/Paths.h>

#include <SettingsCipher/SettingsCipher.h>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QSaveFile>

#include <cstdlib>
#include <cstring>

namespace {

// Builds five slots with distinct addresses, names and passwords, so the JSON is the size of a
// filled camera file.
QByteArray cameraFileJson()
{
	CameraContainer container;
	container.VERSION = 1;
	container.COUNT = Document::kSlotCount;
	for (int64_t number = 1; number <= Document::kSlotCount; ++number) {
		CameraDataSt item = Document::DefaultSlot(number)->data();
		item.IPAddress = QStringLiteral("192.168.0.%1").arg(number);
		item.CameraName = QStringLiteral("Camera %1").arg(number);
		item.Pasword = QStringLiteral("secret%1").arg(number);
		container.ITEMS.append(item);
	}
	return container.encode();
}

void BM_EncryptAndWriteCameraFile(benchmark::State &state)
{
	const QByteArray json = cameraFileJson();
	// Without a keyring there is no key: say so rather than end in the
	// cipher's error.
	try {
		// One trial call runs before timing, so a missing key skips the benchmark while any other
		// cipher error still propagates.
		Encryptor_Encrypt(json);
	} catch (const EncryptorError &error) {
		if (error.code() != CIPHER_KEY_UNAVAILABLE)
			throw;
		state.SkipWithError("no key from the keyring: run it under scripts/sandbox.sh, which gives a "
				    "session bus with an unlocked keyring (scripts/bench.sh does)");
		return;
	}
	const QString path = QString::fromStdString(kel::platform::tempPath("kel-bench-Parvolo.dat"));
	// Each pass enciphers anew and writes through QSaveFile, so the measured time covers
	// encryption plus a full write and rename of the file.
	for (auto _ : state) {
		const QByteArray enciphered = Encryptor_Encrypt(json);
		QSaveFile file(path);
		if (!file.open(QIODevice::WriteOnly) || file.write(enciphered) != enciphered.size() || !file.commit()) {
			state.SkipWithError("cannot write the camera file");
			break;
		}
	}
	QFile::remove(path);
	// Throughput is counted on the plain JSON size, the same figure the memcpy benchmark uses, so
	// the two results compare directly.
	state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
}
BENCHMARK(BM_EncryptAndWriteCameraFile)->Unit(benchmark::kMicrosecond);

void BM_MemcpyCameraFile(benchmark::State &state)
{
	const QByteArray json = cameraFileJson();
	// Allocated once and left uninitialised, so only the copy is timed.
	QByteArray out(json.size(), Qt::Uninitialized);
	for (auto _ : state) {
		std::memcpy(out.data(), json.constData(), size_t(json.size()));
		// These keep the compiler from dropping the copy as unused.
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
}
BENCHMARK(BM_MemcpyCameraFile);

} // namespace

BENCHMARK_MAIN();
