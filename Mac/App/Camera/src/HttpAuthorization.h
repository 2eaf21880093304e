#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace parvolo::detail {

// One challenge of a WWW-Authenticate header: its scheme and parameters,
// both names in lower case, quoted values unescaped.
struct AuthChallenge {
	QByteArray scheme;
	QMap<QByteArray, QByteArray> parameters;
};

// The challenges of a WWW-Authenticate value; several headers arrive
// joined by commas.
QList<AuthChallenge> ParseChallenges(const QByteArray &header);

// What one answer is computed from.
struct AuthRequest {
	QString user;
	QString password;
	QByteArray method;   // "GET"
	QByteArray uri;	     // the request target as sent
	QByteArray cnonce;   // fresh for every answer
};

// The Authorization value that answers the first Digest challenge it can
// (MD5 or MD5-sess, qop "auth" or none), else a Basic one, or nothing when
// no challenge can be answered. User name and password always go as UTF-8
// (RFC 7617, RFC 7616); a Digest challenge with charset=UTF-8 gets a user
// name beyond printable ASCII as username*, one with userhash=true a hashed
// user name.
std::optional<QByteArray> AnswerChallenges(const QList<AuthChallenge> &challenges,
					   const AuthRequest &request);

} // namespace parvolo::detail
