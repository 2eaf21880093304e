/*
 * Keeps the five camera slots and the edit record in memory and stores them in an enciphered file
 * in the settings folder. The constructor fills default slots and fixes the file path.
 * makeWindowControllers then loads the file once, deciphering and decoding it into the slots.
 * saveData works on the file, not on memory: it reads the file again, patches one slot, enciphers
 * the result and replaces the file, first moving an unreadable file aside. removeFile clears
 * memory, deletes the file and its kept-aside copies, and raises the counter files.
 */
#include <parvolo/storage/Document.h>

#include <parvolo/storage/DataUrl.h>
#include <parvolo/storage/Encryptor.h>

#include <parvolo/model/AppLog.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

const QString kFileName = QStringLiteral("Parvolo.dat");
// An unreadable camera file is kept aside as its name, this and a number.
const QString kAsideInfix = QStringLiteral(".unreadable-");
const QString kUnregistered = QStringLiteral("Unregistered");

QString resolutionOf(int64_t number)
{
	// Slots 1 to 3 get 1280×720 and every higher number gets 1920×1080; slot 4, for example, gives
	// 1920×1080.
	return number <= 3 ? QStringLiteral("1280\u00D7720") : QStringLiteral("1920\u00D71080");
}

CameraContainer freshContainer()
{
	CameraContainer container;
	container.VERSION = 1;
	container.COUNT = Document::kSlotCount;
	for (int64_t number = 1; number <= Document::kSlotCount; ++number)
		container.ITEMS.append(Document::DefaultSlot(number)->data());
	return container;
}

// A failure of one step of reading the camera file, with its description.
struct ReadFailure {
	QString description;
};

// Open and read errors are thrown as ReadFailure, so callers can catch them in the same place as
// the cipher's errors.
QByteArray readWholeFile(const QString &path)
{
	QFile file(path);
	if (!file.open(QIODevice::ReadOnly))
		throw ReadFailure { QStringLiteral("The file \u201C%1\u201D couldn't be opened: %2")
					    .arg(QFileInfo(path).fileName(), file.errorString()) };
	QByteArray bytes = file.readAll();
	if (file.error() != QFileDevice::NoError)
		throw ReadFailure { QStringLiteral("The file \u201C%1\u201D couldn't be read: %2")
					    .arg(QFileInfo(path).fileName(), file.errorString()) };
	return bytes;
}

const QString kNotDecodable = QStringLiteral("The data couldn't be read because it isn't in the correct format.");

} // namespace

Document::Document(QObject *parent) : QObject(parent)
{
	for (int64_t number = 1; number <= kSlotCount; ++number)
		_Data_1.append(DefaultSlot(number));
	_EditData = std::make_shared<CameraData>(CameraDataSt::init(1));

	// The cipher is set up here, before makeWindowControllers or saveData can decipher or
	// encipher.
	Encryptor_Init(QString::fromLatin1(kCipherName));

	const QString folder = DataUrl::shared().GetMyDataUrl();
	// With no home folder, _mydatapath stays empty, and loading and saving then do nothing.
	if (!folder.isEmpty())
		_mydatapath = folder + u'/' + kFileName;
}

CameraDataPtr Document::DefaultSlot(int64_t number)
{
	auto slot = std::make_shared<CameraData>(CameraDataSt::init(number));
	slot->setIPAddress(kUnregistered);
	slot->setResolution(resolutionOf(number));
	return slot;
}

void Document::setData_1(const QList<CameraDataPtr> &records)
{
	_Data_1 = records;
	Q_EMIT Data_1Changed();
}

void Document::setEditData(const CameraDataPtr &record)
{
	_EditData = record;
	Q_EMIT EditDataChanged();
}

void Document::makeWindowControllers(QObject *mainViewController)
{
	_contentViewController = mainViewController;
	if (!_mydatapath)
		return;
	LogInfo(*_mydatapath);
	try {
		const QByteArray plain = Encryptor_Decrypt(readWholeFile(*_mydatapath));
		// readFromData ignores the type name and always returns true; read logs undecodable JSON
		// and leaves the default slots.
		readFromData(plain, QStringLiteral("exampletext"));
	} catch (const ReadFailure &failure) {
		LogDanger(failure.description);
	} catch (const EncryptorError &error) {
		LogDanger(error.description());
	}
}

QByteArray Document::dataOfType(const QString &) const
{
	CameraContainer container;
	container.VERSION = 1;
	container.COUNT = _Data_1.size();
	for (const CameraDataPtr &slot : _Data_1)
		container.ITEMS.append(slot->data());
	return container.encode();
}

bool Document::readFromData(const QByteArray &data, const QString &typeName)
{
	read(data, typeName);
	return true;
}

void Document::read(const QByteArray &data, const QString &)
{
	const std::optional<CameraContainer> container = CameraContainer::decode(data);
	if (!container) {
		LogDanger(kNotDecodable);
		return;
	}
	// Observers see the emptying and each appended slot.
	setData_1({});
	for (const CameraDataSt &item : container->ITEMS) {
		// Each item builds a new list because setData_1 replaces the whole list and emits. Three
		// items give one emission for the emptying plus three more.
		QList<CameraDataPtr> records = _Data_1;
		records.append(std::make_shared<CameraData>(item));
		setData_1(records);
	}
	LogInfo(container->describe());
}

QString Document::keepAside(const QString &path)
{
	// Suffixes 1 to 999 are tried in turn. Existing names are skipped, and the first failed rename
	// ends the search with an empty result. Example: with Parvolo.dat.unreadable-1 present, the
	// file becomes Parvolo.dat.unreadable-2.
	for (int n = 1; n < 1000; ++n) {
		const QString aside = path + kAsideInfix + QString::number(n);
		if (QFileInfo::exists(aside))
			continue;
		if (QFile::rename(path, aside))
			return aside;
		break;
	}
	return {};
}

std::optional<CameraContainer> Document::readCameraFile()
{
	try {
		const QByteArray plain = Encryptor_Decrypt(readWholeFile(*_mydatapath));
		std::optional<CameraContainer> container = CameraContainer::decode(plain);
		if (!container)
			throw ReadFailure { kNotDecodable };
		return container;
	} catch (const ReadFailure &failure) {
		LogDanger(failure.description);
	} catch (const EncryptorError &error) {
		LogDanger(error.description());
	}
	// A missing file also ends here, logged as an open failure; saveData tells it apart by
	// checking whether the file exists.
	return std::nullopt;
}

void Document::saveData(int64_t index, const CameraData &camera)
{
	if (!_mydatapath)
		return;
	const QString &path = *_mydatapath;

	std::optional<CameraContainer> container = readCameraFile();
	// Only a file that exists but failed to read, decipher or decode counts as unreadable; a
	// missing file simply starts from the defaults.
	const bool unreadable = !container && QFileInfo::exists(path);
	if (!container)
		container = freshContainer();
	// The bound is the container's item count, which for a decoded file is whatever the file held,
	// not necessarily kSlotCount.
	if (index < 0 || index >= container->ITEMS.size()) {
		LogDanger(QStringLiteral("The camera file has no slot %1.").arg(index + 1));
		return;
	}
	container->ITEMS[index] = camera.data();

	QByteArray enciphered;
	try {
		enciphered = Encryptor_Encrypt(container->encode());
	} catch (const EncryptorError &error) {
		// The old file stays where it is, readable again once the key is.
		LogDanger(error.description());
		return;
	}

	// Never write over cameras that could not be read this time.
	if (unreadable) {
		const QString aside = keepAside(path);
		if (aside.isEmpty()) {
			LogDanger(QStringLiteral("The unreadable camera file \u201C%1\u201D could not be kept aside; "
						 "it is left as it is.").arg(path));
			return;
		}
		LogDanger(QStringLiteral("The unreadable camera file was kept as \u201C%1\u201D.").arg(aside));
	}

	// Written whole under another name, then moved over the old file.
	QSaveFile file(path);
	// QSaveFile writes to a temporary file and commit() renames it over the target, so a failed
	// write leaves the previous file intact.
	if (!file.open(QIODevice::WriteOnly) || file.write(enciphered) != enciphered.size() || !file.commit())
		LogDanger(QStringLiteral("The file \u201C%1\u201D couldn't be saved: %2").arg(kFileName, file.errorString()));
}

void Document::removeFile()
{
	// Records are cleared in place, so anything holding these shared pointers sees the cleared
	// values; the list itself is not replaced.
	_EditData->Clear();
	for (const CameraDataPtr &slot : _Data_1) {
		slot->Clear();
		slot->setIPAddress(kUnregistered);
	}

	const QString folder = DataUrl::shared().GetMyDataUrl();
	QFile file(folder + u'/' + kFileName);
	// With an empty folder, removal is not tried and the failure is logged; a file that is already
	// missing is also logged here.
	if (folder.isEmpty() || !file.remove())
		LogDanger(QStringLiteral("\u201C%1\u201D couldn't be removed: %2").arg(kFileName, file.errorString()));

	if (!folder.isEmpty())
		removeKeptAside(folder);

	// All five counters are raised, one per slot index 0 to 4, which map to ZULState1_set through
	// ZULState5_set.
	for (int64_t index = 0; index < kSlotCount; ++index)
		DataUrl::shared().CountUpSettingState(index);
}

void Document::removeKeptAside(const QString &folder)
{
	// They hold cameras and passwords too: deleting all settings deletes them.
	const QDir dir(folder);
	const QString prefix = kFileName + kAsideInfix;
	int removed = 0;
	// Name filters ignore case unless told otherwise; other names are not ours.
	for (const QString &name :
	     dir.entryList({ prefix + u'*' }, QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive)) {
		// The text after the prefix must be all digits. Parvolo.dat.unreadable-12 is removed,
		// while Parvolo.dat.unreadable-old and a bare prefix are left.
		const QStringView number = QStringView(name).mid(prefix.size());
		if (number.isEmpty() ||
		    !std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
			continue;
		QFile file(dir.filePath(name));
		if (file.remove())
			++removed;
		else
			LogDanger(QStringLiteral("“%1” couldn't be removed: %2").arg(name, file.errorString()));
	}
	LogInfo(QStringLiteral("%1 camera file(s) kept aside as unreadable were removed.").arg(removed));
}
