#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace parvolo::detail {

// One challenge of a WWW-Authenticate header: its scheme and either a
// token68 or parameters, scheme and parameter names in lower case, quoted
// values unescaped.
struct AuthChallenge {
	QByteArray scheme;
	QByteArray token68;
	QMap<QByteArray, QByteArray> parameters;
};

// The well-formed challenges of a WWW-Authenticate value up to the first
// one that is not; several headers arrive joined by ", ". A challenge that
// names a parameter twice is left out.
QList<AuthChallenge> ParseChallenges(const QByteArray &header);

// What one answer is computed from.
struct AuthRequest {
	QString user;
	QString password;
	QByteArray method;   // "GET"
	QByteArray uri;	     // the request target as sent
	QByteArray cnonce;   // fresh for every answer
};

// What is sent back to a challenge.
struct AuthAnswer {
	// The Authorization value, when there is one to send.
	std::optional<QByteArray> authorization;
	// Why a challenge that could be answered is not; never names the
	// credentials. Empty when nothing was refused.
	QString refusal;
};

// The answer to the first Digest challenge it can answer (MD5 or MD5-sess,
// qop "auth" or none; MD5-sess only with qop), else to a Basic one; no
// answer when no challenge can be answered. User name and password always
// go as UTF-8 (RFC 7617, RFC 7616), in Normalization Form C when the
// challenge carries charset=UTF-8; such a Digest challenge gets a user name
// beyond printable ASCII as username*, one with userhash=true a hashed user
// name. Credentials holding a control character, or a colon in a user name
// for Basic, are refused instead.
AuthAnswer AnswerChallenges(const QList<AuthChallenge> &challenges, const AuthRequest &request);

} // namespace parvolo::detail
