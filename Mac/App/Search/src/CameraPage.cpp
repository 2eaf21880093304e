/*
 * Checks an address text for plain dotted IPv4 form and builds the camera's http URL from it and a
 * port, giving nothing when either is out of form.
 */
#include "parvolo/search/CameraPage.h"

#include <QStringList>

bool IsDottedIPv4(const QString &text)
{
	// Empty parts survive the split, so "1..2.3" fails on an empty part and "1.2.3.4." fails with
	// five parts.
	const QStringList parts = text.split(QLatin1Char('.'));
	if (parts.size() != 4)
		return false;
	for (const QString &part : parts) {
		if (part.isEmpty() || part.size() > 3)
			return false;
		// "010" fails here; a lone "0" passes.
		if (part.size() > 1 && part.front() == QLatin1Char('0'))
			return false;
		int value = 0;
		for (const QChar c : part) {
			if (c < QLatin1Char('0') || c > QLatin1Char('9'))
				return false;
			// With at most three digits the value stays at or below 999, so it cannot overflow.
			value = value * 10 + (c.unicode() - '0');
		}
		if (value > 255)
			return false;
	}
	return true;
}

std::optional<QUrl> CameraPageUrl(const QString &address, int port)
{
	if (!IsDottedIPv4(address) || port < 0 || port > 65535)
		return std::nullopt;
	QUrl url;
	url.setScheme(QStringLiteral("http"));
	url.setHost(address);
	url.setPort(port);
	if (!url.isValid())
		return std::nullopt;
	return url;
}
