#include "HttpAuthorization.h"

#include <QCryptographicHash>

#include <algorithm>

namespace parvolo::detail {

namespace {

bool isAlphaDigit(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isTokenChar(char c)
{
	return isAlphaDigit(c) || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken68Char(char c)
{
	return isAlphaDigit(c) || QByteArrayView("-._~+/").contains(c);
}

// What a quoted string may hold, as it is or after a backslash: no
// control character but HTAB.
bool isQuotableByte(char c)
{
	const uchar byte = uchar(c);
	return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
}

// Reads a WWW-Authenticate value by the grammar of RFC 9110 11.6.1:
//   challenge  = auth-scheme [ 1*SP ( token68 / #auth-param ) ]
//   auth-param = token BWS "=" BWS ( token / quoted-string )
// in comma-separated lists that may hold empty elements. At the first
// syntax error it stops: the damaged challenge and everything after it are
// dropped, so none of their words can pass for a challenge of its own.
class ChallengeReader
{
public:
	explicit ChallengeReader(const QByteArray &text) : text_(text) {}

	QList<AuthChallenge> readAll()
	{
		QList<AuthChallenge> out;
		for (;;) {
			skipEmptyElements();
			if (atEnd())
				return out;
			repeatedName_ = false;
			std::optional<AuthChallenge> challenge = readChallenge();
			if (!challenge || !atElementEnd())
				return out;
			// A parameter that occurs twice leaves the challenge unusable.
			if (!repeatedName_)
				out.append(*challenge);
		}
	}

private:
	bool atEnd() const { return pos_ >= text_.size(); }
	char peek() const { return text_[pos_]; }

	void skipOptionalSpace()
	{
		while (!atEnd() && (peek() == ' ' || peek() == '\t'))
			++pos_;
	}

	void skipEmptyElements()
	{
		for (skipOptionalSpace(); !atEnd() && peek() == ','; skipOptionalSpace())
			++pos_;
	}

	// Whether a list element ends here (before the comma or at the end).
	bool atElementEnd()
	{
		skipOptionalSpace();
		return atEnd() || peek() == ',';
	}

	QByteArray token()
	{
		const qsizetype start = pos_;
		while (!atEnd() && isTokenChar(peek()))
			++pos_;
		return text_.mid(start, pos_ - start);
	}

	std::optional<AuthChallenge> readChallenge()
	{
		AuthChallenge challenge;
		challenge.scheme = token().toLower();
		if (challenge.scheme.isEmpty())
			return std::nullopt;
		const qsizetype schemeEnd = pos_;
		while (!atEnd() && peek() == ' ')
			++pos_;
		if (pos_ == schemeEnd)
			return challenge; // a bare scheme
		if (readToken68(challenge))
			return challenge;
		if (!readParameters(challenge))
			return std::nullopt;
		return challenge;
	}

	// A token68 must make up the whole rest of its list element.
	bool readToken68(AuthChallenge &challenge)
	{
		const qsizetype start = pos_;
		while (!atEnd() && isToken68Char(peek()))
			++pos_;
		if (pos_ == start)
			return false;
		while (!atEnd() && peek() == '=')
			++pos_;
		const qsizetype end = pos_;
		if (!atElementEnd()) {
			pos_ = start;
			return false;
		}
		challenge.token68 = text_.mid(start, end - start);
		return true;
	}

	// Parameters up to the next challenge: a token that is not followed by
	// "=" starts one. False on a syntax error.
	bool readParameters(AuthChallenge &challenge)
	{
		for (;;) {
			const qsizetype elementStart = pos_;
			skipEmptyElements();
			if (atEnd())
				return true;
			const QByteArray name = token().toLower();
			skipOptionalSpace();
			if (name.isEmpty() || atEnd() || peek() != '=') {
				pos_ = elementStart; // for the caller to read on from
				return true;
			}
			++pos_;
			skipOptionalSpace();
			const std::optional<QByteArray> value = parameterValue();
			if (!value || !atElementEnd())
				return false;
			if (challenge.parameters.contains(name))
				repeatedName_ = true;
			challenge.parameters.insert(name, *value);
		}
	}

	std::optional<QByteArray> parameterValue()
	{
		if (!atEnd() && peek() == '"')
			return quotedString();
		const QByteArray value = token();
		if (value.isEmpty())
			return std::nullopt;
		return value;
	}

	// The unescaped text of a quoted string that must be closed.
	std::optional<QByteArray> quotedString()
	{
		QByteArray value;
		for (++pos_; !atEnd(); ++pos_) {
			if (peek() == '"') {
				++pos_;
				return value;
			}
			if (peek() == '\\' && ++pos_ >= text_.size())
				break;
			if (!isQuotableByte(peek()))
				break;
			value += peek();
		}
		return std::nullopt;
	}

	const QByteArray &text_;
	qsizetype pos_ = 0;
	bool repeatedName_ = false;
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

// Whether a qop list offers "auth".
bool offersAuthQop(const QByteArray &qops)
{
	for (const QByteArray &offered : qops.split(','))
		if (offered.trimmed().compare("auth", Qt::CaseInsensitive) == 0)
			return true;
	return false;
}

// MD5 or MD5-sess, with qop "auth" or none (auth-int is not offered).
bool canAnswerDigest(const AuthChallenge &challenge)
{
	const auto &p = challenge.parameters;
	if (!p.contains("nonce"))
		return false;
	const QByteArray algorithm = p.value("algorithm", "MD5");
	const bool session = algorithm.compare("MD5-sess", Qt::CaseInsensitive) == 0;
	if (!session && algorithm.compare("MD5", Qt::CaseInsensitive) != 0)
		return false;
	if (p.contains("qop"))
		return offersAuthQop(p.value("qop"));
	// MD5-sess hashes a cnonce, which only goes out with a qop: without
	// one no camera could check the answer.
	return !session;
}

// Why the credentials must not go out in an answer, or nothing. The
// reason never quotes them.
QString refusalFor(const AuthRequest &request, bool basic)
{
	const auto holdsControl = [](const QString &text) {
		return std::any_of(text.cbegin(), text.cend(),
				   [](QChar c) { return c.category() == QChar::Other_Control; });
	};
	if (holdsControl(request.user) || holdsControl(request.password))
		return QStringLiteral("the user name or password holds a control character");
	// The camera would take the part before the colon for the user name.
	if (basic && request.user.contains(u':'))
		return QStringLiteral("the user name holds a colon, which Basic cannot carry");
	return {};
}

bool asksForUtf8(const AuthChallenge &challenge)
{
	return challenge.parameters.value("charset").compare("UTF-8", Qt::CaseInsensitive) == 0;
}

// A user name or password as it goes out: UTF-8, in Normalization Form C
// when the challenge asks for UTF-8 so that both sides hash the same
// bytes, else as typed.
QByteArray credentialBytes(const QString &text, bool utf8Charset)
{
	return (utf8Charset ? text.normalized(QString::NormalizationForm_C) : text).toUtf8();
}

QByteArray answerBasic(const AuthChallenge &challenge, const AuthRequest &request)
{
	const bool utf8 = asksForUtf8(challenge);
	const QByteArray pair = credentialBytes(request.user, utf8) + ':' + credentialBytes(request.password, utf8);
	return "Basic " + pair.toBase64();
}

QByteArray answerDigest(const AuthChallenge &challenge, const AuthRequest &request)
{
	const auto &p = challenge.parameters;
	const QByteArray algorithm = p.value("algorithm", "MD5");
	const bool session = algorithm.compare("MD5-sess", Qt::CaseInsensitive) == 0;
	const QByteArray qop = p.contains("qop") ? "auth" : "";

	const bool utf8 = asksForUtf8(challenge);
	const QByteArray realm = p.value("realm");
	const QByteArray nonce = p.value("nonce");
	const QByteArray user = credentialBytes(request.user, utf8);
	const QByteArray nc = "00000001";
	QByteArray ha1 = md5Hex(user + ':' + realm + ':' + credentialBytes(request.password, utf8));
	if (session)
		ha1 = md5Hex(ha1 + ':' + nonce + ':' + request.cnonce);
	const QByteArray ha2 = md5Hex(request.method + ':' + request.uri);
	const QByteArray response = qop.isEmpty()
					    ? md5Hex(ha1 + ':' + nonce + ':' + ha2)
					    : md5Hex(ha1 + ':' + nonce + ':' + nc + ':' + request.cnonce + ':' + qop + ':' + ha2);

	const bool userhash = p.value("userhash").compare("true", Qt::CaseInsensitive) == 0;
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

AuthAnswer AnswerChallenges(const QList<AuthChallenge> &challenges, const AuthRequest &request)
{
	const AuthChallenge *chosen = nullptr;
	for (const AuthChallenge &challenge : challenges)
		if (!chosen && challenge.scheme == "digest" && canAnswerDigest(challenge))
			chosen = &challenge;
	for (const AuthChallenge &challenge : challenges)
		if (!chosen && challenge.scheme == "basic")
			chosen = &challenge;
	if (!chosen)
		return {};

	const bool basic = chosen->scheme == "basic";
	if (QString refusal = refusalFor(request, basic); !refusal.isEmpty())
		return {std::nullopt, refusal};
	return {basic ? answerBasic(*chosen, request) : answerDigest(*chosen, request), {}};
}

} // namespace parvolo::detail
