/*
 * Parses the edit form's address and port texts. The address check goes to inet_pton. Port texts
 * go through ParseDecimal, which takes only an optional sign and ASCII digits and refuses
 * overflow, so NormalizedPortText and IsPortInRange share one rule.
 */
#include "parvolo/shell/AddressText.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QStringList>
#include <QTextStream>

#include <cerrno>
#include <cstdlib>

int IsValidIPv4(const QString &text)
{
	sockaddr_in address{};
	return inet_pton(AF_INET, text.toUtf8().constData(), &address.sin_addr);
}

QString NormalizeIPv4(const QString &text)
{
	QStringList parts;
	for (const QString &part : text.split(QLatin1Char('.'), Qt::SkipEmptyParts))
		parts << QString::number(ParseDecimal(part).value_or(0));
	const QString result = parts.join(QLatin1Char('.'));
	QTextStream(stdout) << result << Qt::endl;
	return result;
}

std::optional<int64_t> ParseDecimal(const QString &text)
{
	const QByteArray bytes = text.toUtf8();
	qsizetype start = 0;
	if (!bytes.isEmpty() && (bytes[0] == '+' || bytes[0] == '-'))
		start = 1;
	// Empty text or a lone sign has no digits and is refused.
	if (start == bytes.size())
		return std::nullopt;
	for (qsizetype i = start; i < bytes.size(); ++i)
		if (bytes[i] < '0' || bytes[i] > '9')
			return std::nullopt;
	errno = 0;
	char *end = nullptr;
	const long long value = std::strtoll(bytes.constData(), &end, 10);
	// ERANGE catches values past the 64-bit range, which strtoll would otherwise clamp.
	if (errno == ERANGE || end != bytes.constData() + bytes.size())
		return std::nullopt;
	return int64_t(value);
}

QString NormalizedPortText(const QString &text)
{
	if (text.isEmpty())
		return text;
	auto value = ParseDecimal(text);
	return value ? QString::number(*value) : QString();
}

bool IsPortInRange(const QString &text)
{
	auto value = ParseDecimal(text);
	return value && *value >= 0 && *value <= 65535;
}
