#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// The application's front over the settings cipher: whole byte buffers in,
// whole byte buffers out, failures as errors.

// A failed encryption ("PTZEncryptor") or decryption ("PTZDecryptor"), with
// the cipher's result code as its number.
class EncryptorError : public std::runtime_error
{
public:
	EncryptorError(const QString &domain, int code);

	const QString &domain() const { return domain_; }
	int code() const { return code_; }
	QString description() const { return QString::fromUtf8(what()); }

private:
	QString domain_;
	int code_;
};

// Hands the name to the cipher library; it has no effect on the cipher.
void Encryptor_Init(const QString &name);

// The enciphered buffer: a fresh 16-byte IV, then the ciphertext. Throws
// EncryptorError.
QByteArray Encryptor_Encrypt(const QByteArray &data);

// The plain bytes of an enciphered buffer. Throws EncryptorError.
QByteArray Encryptor_Decrypt(const QByteArray &data);
