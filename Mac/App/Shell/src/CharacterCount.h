#pragma once

// The form's length limits count characters (code points), not UTF-16
// units: an emoji is one character, and a cut never splits one in two.

#include <QString>
#include <QStringView>

#include <algorithm>

namespace parvolo::shell {

// The UTF-16 length of the character that starts at unit index i.
inline qsizetype CharacterUnits(QStringView text, qsizetype i)
{
	return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

// Characters in the first units of text (all of it by default); a lone
// surrogate counts as one.
inline qsizetype CharacterCount(QStringView text, qsizetype units = -1)
{
	const qsizetype end = units < 0 ? text.size() : std::min(units, text.size());
	qsizetype count = 0;
	for (qsizetype i = 0; i < end; i += CharacterUnits(text, i))
		++count;
	return count;
}

// The UTF-16 index at which character number index starts (the end when
// text has fewer characters).
inline qsizetype UnitIndex(QStringView text, qsizetype index)
{
	qsizetype i = 0;
	for (; i < text.size() && index > 0; --index)
		i += CharacterUnits(text, i);
	return i;
}

// The first count characters of text.
inline QString FirstCharacters(const QString &text, qsizetype count)
{
	return text.left(UnitIndex(text, count));
}

} // namespace parvolo::shell
