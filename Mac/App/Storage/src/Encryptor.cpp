/*
 * Wraps the SettingsCipher calls so callers pass and receive QByteArrays. Encryptor_Init gives the
 * cipher a name as UTF-8 bytes. Encryptor_Encrypt and Encryptor_Decrypt both go through runCipher,
 * which first asks for the output length and then fills a buffer of that size. Any code other than
 * CIPHER_SUCCESS becomes an EncryptorError that carries a domain and the cipher's code.
 */
#include <parvolo/storage/Encryptor.h>

#include <parvolo/model/AppLog.h>

#include <SettingsCipher/SettingsCipher.h>

namespace {

using CipherCall = int32_t (*)(const uint8_t *, size_t, uint8_t *, size_t *);

// The length call, then the buffer call of exactly that length.
QByteArray runCipher(CipherCall call, const QByteArray &data, const char *domain, const char *lengthText)
{
	LogTrace(QStringLiteral(">>>>>>>>>>>>>>>>>>>>"));
	// A valid pointer even for no data: the cipher refuses a null input.
	static const uint8_t none = 0;
	const uint8_t *in = data.isEmpty() ? &none : reinterpret_cast<const uint8_t *>(data.constData());

	size_t length = 0;
	int32_t result = call(in, size_t(data.size()), nullptr, &length);
	if (result != CIPHER_SUCCESS)
		throw EncryptorError(QString::fromLatin1(domain), result);
	LogInfo(QString::fromLatin1(lengthText) + QString::number(length));

	QByteArray out(qsizetype(length), Qt::Uninitialized);
	uint8_t none2 = 0;
	// An empty result still needs a non-null buffer, so a local byte stands in for it, as for the
	// input.
	uint8_t *buffer = out.isEmpty() ? &none2 : reinterpret_cast<uint8_t *>(out.data());
	result = call(in, size_t(data.size()), buffer, &length);
	if (result != CIPHER_SUCCESS)
		throw EncryptorError(QString::fromLatin1(domain), result);

	LogTrace(QStringLiteral("<<<<<<<<<<<<<<<<<<<<"));
	return out;
}

} // namespace

// The message names both parts; for example, domain PTZDecryptor with code 5 gives "(PTZDecryptor
// error 5.)". domain_ and code_ keep them for callers.
EncryptorError::EncryptorError(const QString &domain, int code)
	: std::runtime_error(QStringLiteral("The operation couldn't be completed. (%1 error %2.)")
				     .arg(domain)
				     .arg(code)
				     .toStdString()),
	  domain_(domain), code_(code)
{
}

void Encryptor_Init(const QString &name)
{
	LogTrace(QStringLiteral(">>>>>>>>>>>>>>>>>>>>"));
	const QByteArray utf8 = name.toUtf8();
	CipherSetName(utf8.constData(), size_t(utf8.size()));
	LogTrace(QStringLiteral("<<<<<<<<<<<<<<<<<<<<"));
}

QByteArray Encryptor_Encrypt(const QByteArray &data)
{
	return runCipher(CipherEncrypt, data, "PTZEncryptor", "Encrypted data len = ");
}

QByteArray Encryptor_Decrypt(const QByteArray &data)
{
	return runCipher(CipherDecrypt, data, "PTZDecryptor", "Decrypted string len = ");
}
