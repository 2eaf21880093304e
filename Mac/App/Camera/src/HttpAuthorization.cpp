#include "HttpAuthorization.h"

#include <QCryptographicHash>

namespace parvolo::detail {

namespace {

bool isTokenChar(char c)
{
	// RFC 9110 tchar, and "/" and "=" of a token68 are handled by the caller.
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
	       QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

class ChallengeReader
{
public:
	explicit ChallengeReader(const QByteArray &text) : text_(text) {}

	QList<AuthChallenge> readAll()
	{
		QList<AuthChallenge> out;
		while (skipSeparators(), pos_ < text_.size()) {
			AuthChallenge challenge;
			challenge.scheme = token().toLower();
			if (challenge.scheme.isEmpty()) {
				++pos_; // not a challenge: step over what cannot start one
				continue;
			}
			readParameters(challenge);
			out.append(challenge);
		}
		return out;
	}

private:
	void skipSpaces()
	{
		while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
			++pos_;
	}

	void skipSeparators()
	{
		while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == ','))
			++pos_;
	}

	QByteArray token()
	{
		const qsizetype start = pos_;
		while (pos_ < text_.size() && isTokenChar(text_[pos_]))
			++pos_;
		return text_.mid(start, pos_ - start);
	}

	QByteArray quotedString()
	{
		QByteArray value;
		for (++pos_; pos_ < text_.size() && text_[pos_] != '"'; ++pos_) {
			if (text_[pos_] == '\\' && pos_ + 1 < text_.size())
				++pos_;
			value += text_[pos_];
		}
		++pos_; // the closing quote
		return value;
	}

	// Parameters up to the next challenge: a token that is not followed by
	// "=" starts one.
	void readParameters(AuthChallenge &challenge)
	{
		for (;;) {
			const qsizetype start = pos_;
			skipSeparators();
			const QByteArray name = token();
			skipSpaces();
			if (name.isEmpty() || pos_ >= text_.size() || text_[pos_] != '=') {
				pos_ = start;
				return;
			}
			++pos_;
			skipSpaces();
			const QByteArray value = pos_ < text_.size() && text_[pos_] == '"' ? quotedString() : token();
			challenge.parameters.insert(name.toLower(), value);
		}
	}

	const QByteArray &text_;
	qsizetype pos_ = 0;
};

QByteArray md5Hex(const QByteArray &data)
{
	return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

QByteArray quoted(const QByteArray &value)
{
	QByteArray out = "\"";
	for (char c : value) {
		if (c == '"' || c == '\\')
			out += '\\';
		out += c;
	}
	return out + '"';
}

bool isPlainAscii(const QByteArray &text)
{
	for (char c : text)
		if (uchar(c) < 0x20 || uchar(c) > 0x7e)
			return false;
	return true;
}

// RFC 5987 ext-value: UTF-8, no language, every byte but attr-char encoded.
QByteArray extValue(const QByteArray &utf8)
{
	return "UTF-8''" + utf8.toPercentEncoding("!#$&+^`|");
}

std::optional<QByteArray> answerDigest(const AuthChallenge &challenge, const AuthRequest &request)
{
	const auto &p = challenge.parameters;
	if (!p.contains("nonce"))
		return std::nullopt;
	const QByteArray algorithm = p.value("algorithm", "MD5");
	const bool session = algorithm.compare("MD5-sess", Qt::CaseInsensitive) == 0;
	if (!session && algorithm.compare("MD5", Qt::CaseInsensitive) != 0)
		return std::nullopt;
	QByteArray qop;
	if (p.contains("qop")) {
		for (const QByteArray &offered : p.value("qop").split(','))
			if (offered.trimmed().compare("auth", Qt::CaseInsensitive) == 0)
				qop = "auth";
		if (qop.isEmpty())
			return std::nullopt; // auth-int only
	}

	const QByteArray realm = p.value("realm");
	const QByteArray nonce = p.value("nonce");
	const QByteArray user = request.user.toUtf8();
	const QByteArray nc = "00000001";
	QByteArray ha1 = md5Hex(user + ':' + realm + ':' + request.password.toUtf8());
	if (session)
		ha1 = md5Hex(ha1 + ':' + nonce + ':' + request.cnonce);
	const QByteArray ha2 = md5Hex(request.method + ':' + request.uri);
	const QByteArray response = qop.isEmpty()
					    ? md5Hex(ha1 + ':' + nonce + ':' + ha2)
					    : md5Hex(ha1 + ':' + nonce + ':' + nc + ':' + request.cnonce + ':' + qop + ':' + ha2);

	const bool userhash = p.value("userhash").compare("true", Qt::CaseInsensitive) == 0;
	const bool utf8 = p.value("charset").compare("UTF-8", Qt::CaseInsensitive) == 0;
	QByteArray out = "Digest ";
	if (userhash)
		out += "username=" + quoted(md5Hex(user + ':' + realm));
	else if (utf8 && !isPlainAscii(user))
		out += "username*=" + extValue(user);
	else
		out += "username=" + quoted(user);
	out += ", realm=" + quoted(realm) + ", nonce=" + quoted(nonce) + ", uri=" + quoted(request.uri);
	if (p.contains("algorithm"))
		out += ", algorithm=" + algorithm;
	out += ", response=" + quoted(response);
	if (p.contains("opaque"))
		out += ", opaque=" + quoted(p.value("opaque"));
	if (!qop.isEmpty())
		out += ", qop=" + qop + ", nc=" + nc + ", cnonce=" + quoted(request.cnonce);
	if (userhash)
		out += ", userhash=true";
	return out;
}

} // namespace

QList<AuthChallenge> ParseChallenges(const QByteArray &header)
{
	return ChallengeReader(header).readAll();
}

std::optional<QByteArray> AnswerChallenges(const QList<AuthChallenge> &challenges,
					   const AuthRequest &request)
{
	for (const AuthChallenge &challenge : challenges)
		if (challenge.scheme == "digest")
			if (auto answer = answerDigest(challenge, request))
				return answer;
	for (const AuthChallenge &challenge : challenges)
		if (challenge.scheme == "basic")
			return "Basic " + (request.user + u':' + request.password).toUtf8().toBase64();
	return std::nullopt;
}

} // namespace parvolo::detail
