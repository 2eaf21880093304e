/*
 * Writes each log message twice: to standard output as a quoted single line, and unchanged to the
 * logger library with its level and call site. QuotedLogText makes the quoted form.
 */
#include <parvolo/model/AppLog.h>

#include <tobrix_logger/TobrixLogger.h>

#include <QByteArray>

#include <cstdio>

QString QuotedLogText(const QString &text)
{
	QString out;
	out.reserve(text.size() + 2);
	out += u'"';
	for (QChar c : text) {
		const char16_t u = c.unicode();
		switch (u) {
		case u'"': out += QStringLiteral("\\\""); break;
		case u'\\': out += QStringLiteral("\\\\"); break;
		case u'\n': out += QStringLiteral("\\n"); break;
		case u'\r': out += QStringLiteral("\\r"); break;
		case u'\t': out += QStringLiteral("\\t"); break;
		case u'\0': out += QStringLiteral("\\0"); break;
		default:
			if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
				out += QStringLiteral("\\u{%1}").arg(uint(u), 0, 16);
			else
				out += c;
		}
	}
	out += u'"';
	return out;
}

void WriteLog(const QString &text, const char *file, int64_t line, const char *function,
	      uint32_t level)
{
	// One fputs per message keeps lines from different threads whole.
	const QByteArray quoted = (QuotedLogText(text) + u'\n').toUtf8();
	std::fputs(quoted.constData(), stdout);
	std::fflush(stdout);

	const QByteArray utf8 = text.toUtf8();
	TobrixLogger_Write(level, utf8.constData(), file ? file : "", uint64_t(line),
			   function ? function : "");
}
