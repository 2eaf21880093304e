#pragma once

#include <parvolo/camera/HTTPClient.h>

#include <QByteArray>
#include <QFuture>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

// The camera's inquiry groups, in their fixed order.
enum class QueryCommands {
	system,
	camera,
	network,
	stream,
	streamconf,
	streaming,
	status,
	allstatus,
	baseband,
	codec_config,
	sysinfo,
	rtsp_config,
};

// The text sent as "inqjs" for a group.
QString RawText(QueryCommands group);

// The group a raw text names (exact match), if any.
std::optional<QueryCommands> QueryCommandFromRawText(const QString &text);

// "command/inquiry.cgi" or "analytics/inquiry.cgi".
QString InquiryPath(QueryCommands group);

// base + path with the one query item "inqjs" = the group's text; absent
// when the text does not form an address.
std::optional<QUrl> InquiryUrl(const QString &base, QueryCommands group);

// Asks a camera for one group. Gives the answer body (an error page's body
// too), or nothing after a transport error.
QFuture<std::optional<QByteArray>> InquireCommand(const QString &base, QueryCommands group,
						  std::shared_ptr<const HTTPClient> client);

// Keys and values of the camera's answers.
using InquiryAnswers = QMap<QString, QString>;

// Merges an answer body into answers: lines end at CR LF, lose their first
// four characters and split at "="; the value loses its first and last
// character; a later key replaces an earlier one. An absent body or one that
// is not UTF-8 leaves answers unchanged.
InquiryAnswers ParseInquiryResult(InquiryAnswers answers, const std::optional<QByteArray> &body);
