/*
 * Finds and creates the settings folder under the home folder and keeps per-slot counter files in
 * it. Each counter is read as text, parsed strictly, raised by one modulo 128 and written back.
 * DataUrl holds no state: shared() gives one static instance, and every call works out the folder
 * again.
 */
#include <parvolo/storage/DataUrl.h>

#include <parvolo/model/AppLog.h>

#include <kel/platform/Paths.h>

#include <QDir>
#include <QFile>

#include <charconv>
#include <climits>

DataUrl &DataUrl::shared()
{
	static DataUrl instance;
	return instance;
}

QString DataUrl::GetMyDataUrl() const
{
	const QString home = QString::fromStdString(kel::platform::userHomeFolder());
	if (home.isEmpty()) {
		LogDanger(QStringLiteral("The settings folder has no place: the account has no home folder."));
		return {};
	}
	// cleanPath folds the doubled slash, so the result has single separators and no trailing
	// slash.
	const QString folder = QDir::cleanPath(home + QStringLiteral("/Library/Application Support//Zemi/Parvolo"));
	if (!QDir().mkpath(folder))
		LogDanger(QStringLiteral("The folder \u201C%1\u201D could not be created.").arg(folder));
	return folder;
}

int64_t DataUrl::ParseCounter(const QByteArray &content)
{
	// The whole text: an optional sign, then digits; nothing else.
	const char *begin = content.constData();
	const char *end = begin + content.size();
	const char *digits = begin;
	if (digits != end && (*digits == '+' || *digits == '-'))
		++digits;
	if (digits == end)
		return -1;
	for (const char *c = digits; c != end; ++c)
		if (*c < '0' || *c > '9')
			return -1;

	int64_t value = 0;
	// from_chars takes a minus sign but no plus sign.
	const char *from = (*begin == '+') ? digits : begin;
	auto [ptr, error] = std::from_chars(from, end, value);
	// Text too large for int64, such as twenty nines, fails here with result_out_of_range and
	// counts as -1. Input "+7" reaches here as "7" and gives 7.
	if (error != std::errc() || ptr != end)
		return -1;
	// Raising the largest value would overflow.
	if (value == INT64_MAX)
		return -1;
	return value;
}

void DataUrl::CountUpSettingState(int64_t index) const
{
	const QString folder = GetMyDataUrl();
	if (folder.isEmpty())
		return;
	QFile file(folder + QStringLiteral("/ZULState") + QString::number(index + 1) + QStringLiteral("_set"));

	QByteArray content;
	if (file.open(QIODevice::ReadOnly)) {
		content = file.readAll();
		file.close();
	} else if (file.open(QIODevice::WriteOnly)) {
		file.close();
	}

	// Example: a missing file or empty content parses as -1 and is raised to 0; content "127"
	// gives 128 % 128 = 0.
	const int64_t raised = (ParseCounter(content) + 1) % 128;
	if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
		return;
	file.write(QByteArray::number(qint64(raised)));
}
