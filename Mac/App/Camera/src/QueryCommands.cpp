#include <parvolo/camera/QueryCommands.h>

#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QUrlQuery>

#include <array>

namespace {

struct GroupInfo {
	QueryCommands group;
	const char *raw;
	bool analytics;
};

constexpr std::array<GroupInfo, 12> kGroups = {{
	{QueryCommands::system, "system", false},
	{QueryCommands::camera, "camera", false},
	{QueryCommands::network, "network", false},
	{QueryCommands::stream, "stream", false},
	{QueryCommands::streamconf, "stream-config", true},
	{QueryCommands::streaming, "streaming", true},
	{QueryCommands::status, "status", true},
	{QueryCommands::allstatus, "allstatus", true},
	{QueryCommands::baseband, "baseband", true},
	{QueryCommands::codec_config, "codecconfig", false},
	{QueryCommands::sysinfo, "sysinfo", false},
	{QueryCommands::rtsp_config, "rtspconfig", false},
}};

const GroupInfo &info(QueryCommands group)
{
	return kGroups[size_t(group)];
}

// The text after the first n user-perceived characters.
QString dropCharacters(const QString &text, int n)
{
	QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
	for (int i = 0; i < n; ++i) {
		if (finder.toNextBoundary() < 0)
			return QString();
	}
	return text.mid(finder.position());
}

// The text without its first and last user-perceived character.
QString stripEnds(const QString &text)
{
	QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
	const qsizetype start = finder.toNextBoundary();
	finder.toEnd();
	const qsizetype end = finder.toPreviousBoundary();
	if (start < 0 || end < 0 || end <= start)
		return QString();
	return text.mid(start, end - start);
}

} // namespace

QString RawText(QueryCommands group)
{
	return QString::fromLatin1(info(group).raw);
}

std::optional<QueryCommands> QueryCommandFromRawText(const QString &text)
{
	for (const GroupInfo &g : kGroups)
		if (text == QLatin1String(g.raw))
			return g.group;
	return std::nullopt;
}

QString InquiryPath(QueryCommands group)
{
	return info(group).analytics ? QStringLiteral("analytics/inquiry.cgi")
				     : QStringLiteral("command/inquiry.cgi");
}

std::optional<QUrl> InquiryUrl(const QString &base, QueryCommands group)
{
	QUrl url(base + InquiryPath(group), QUrl::StrictMode);
	if (!url.isValid() || url.host().isEmpty())
		return std::nullopt;
	QUrlQuery query;
	query.setQueryItems(MakeQueryItems({{QStringLiteral("inqjs"), RawText(group)}}));
	url.setQuery(query);
	return url;
}

QFuture<std::optional<QByteArray>> InquireCommand(const QString &base, QueryCommands group,
						  std::shared_ptr<const HTTPClient> client)
{
	// The status is not looked at: an error page's body is an answer too.
	return client->runHTTPMethod(InquiryUrl(base, group))
		.then(QtFuture::Launch::Sync, [client](const HttpResult &result) {
			return result.error ? std::optional<QByteArray>() : result.body;
		});
}

InquiryAnswers ParseInquiryResult(InquiryAnswers answers, const std::optional<QByteArray> &body)
{
	if (!body)
		return answers;
	QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
	const QString text = decoder.decode(*body);
	if (decoder.hasError())
		return answers;

	for (const QString &line : text.split(QStringLiteral("\r\n"))) {
		const QStringList pieces = dropCharacters(line, 4).split(u'=');
		if (pieces.size() < 2)
			continue;
		answers[pieces[0]] = stripEnds(pieces[1]);
	}
	return answers;
}
