// The camera document and its enciphered camera file, with the real keyring
// of the test session.
#include "StorageTestSupport.h"

#include <parvolo/storage/Document.h>
#include <parvolo/storage/Encryptor.h>

#include <SettingsCipher/SettingsCipher.h>
#include <tobrix_logger/TobrixLogger.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QProcess>

namespace {

// The IPAddress of a default slot; tests compare against it to see that no stored camera reached
// the slot.
const QString kUnregistered = QStringLiteral("Unregistered");

// A camera with every field set for the round trip: non-ASCII text in the name and resolution, and
// a quote in the password that the JSON has to escape.
CameraDataPtr sampleCamera()
{
	return std::make_shared<CameraData>(3, QStringLiteral("SRG-X40"), QStringLiteral("Lobby \u00E9"),
		QStringLiteral("192.168.1.23"), QStringLiteral("8080"), QStringLiteral("8554"),
		QStringLiteral("admin"), QStringLiteral("pa\"ss"), 2, 0, QStringLiteral("1920x1080 30fps"),
		QStringLiteral("1280\u00D7720"), QStringLiteral("00:11:22:33:44:55"),
		QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1"), QStringLiteral("On stream"),
		true, QStringLiteral("on"));
}

// Runs a program to its end and returns its standard output. If it does not start within 10 s, the
// output is empty and exitCode is left as it was. A crash sets exitCode to -1, so a crash never
// looks like success.
QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr,
	       const QByteArray &input = {})
{
	QProcess process;
	process.start(program, arguments);
	if (!process.waitForStarted(10000))
		return {};
	process.write(input);
	process.closeWriteChannel();
	process.waitForFinished(30000);
	if (exitCode)
		*exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
	return process.readAllStandardOutput();
}

// The key, read from the keyring with the desktop's own tool.
QByteArray storedKey(int *exitCode = nullptr)
{
	return run(QStringLiteral("secret-tool"),
		   { QStringLiteral("lookup"), QStringLiteral("service"), QStringLiteral("QXZ5U"),
		     QStringLiteral("account"), QStringLiteral("NomdzgfHqrx") },
		   exitCode);
}

// Each test gets a fresh home folder, no stored key, and a log file where Danger lines can be
// counted. TearDown deletes the key again so nothing is carried into the next test.
class DocumentTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Starting with no key means the first save in a test has to make one.
		CipherDeleteKey();
		logFile_ = home_.path() + QStringLiteral("/event.log");
		TobrixLogger_Init(4, logFile_.toUtf8().constData());
	}
	void TearDown() override
	{
		TobrixLogger_Init(6, nullptr);
		CipherDeleteKey();
	}

	QString cameraFile() const { return home_.file(QStringLiteral("Parvolo.dat")); }
	// Counts the tab-ended tag, so each danger entry counts once; a missing log reads as empty and
	// counts 0.
	int dangerLines() const { return int(readFile(logFile_).count("[Danger]\t")); }

	TestHome home_;
	QString logFile_;
};

TEST_F(DocumentTest, FirstStartKeepsFiveUnregisteredSlots)
{
	Document document;
	ASSERT_EQ(document.mydatapath(), cameraFile());
	// The file is read here; with no camera file yet, this logs exactly one danger line and the
	// default slots stay in place.
	document.makeWindowControllers(nullptr);
	EXPECT_EQ(dangerLines(), 1) << readFile(logFile_).toStdString();

	ASSERT_EQ(document.Data_1().size(), 5);
	for (int i = 0; i < 5; ++i) {
		const CameraDataPtr &slot = document.Data_1()[i];
		EXPECT_EQ(slot->No(), i + 1);
		EXPECT_EQ(slot->IPAddress(), kUnregistered);
		// Default resolutions depend on the slot: No 1–3 get 1280×720 and No 4–5 get 1920×1080.
		EXPECT_EQ(slot->Resolution(), i < 3 ? QStringLiteral("1280\u00D7720") : QStringLiteral("1920\u00D71080"));
	}
	// EditData starts as No 1 with empty fields; it is not a copy of the default slot.
	EXPECT_EQ(document.EditData()->No(), 1);
	EXPECT_TRUE(document.EditData()->IPAddress().isEmpty());
	EXPECT_TRUE(document.EditData()->Resolution().isEmpty());
}

TEST_F(DocumentTest, StoredSlotIsReadBackAndTheFileIsIvThenCiphertext)
{
	{
		Document document;
		// Index 2 is camera No 3. This document is destroyed before a second one reads the file.
		document.saveData(2, *sampleCamera());
	}
	Document again;
	int updates = 0;
	QObject::connect(&again, &Document::Data_1Changed, [&] { ++updates; });
	again.makeWindowControllers(nullptr);
	EXPECT_EQ(updates, 6) << "emptied once, then one write per slot";
	ASSERT_EQ(again.Data_1().size(), 5);
	CameraDataSt expected = sampleCamera()->data();
	EXPECT_EQ(again.Data_1()[2]->data(), expected);
	EXPECT_TRUE(again.Data_1()[2]->Status().isEmpty()) << "the display status is never stored";
	for (int i : { 0, 1, 3, 4 })
		EXPECT_EQ(again.Data_1()[i]->data(), Document::DefaultSlot(i + 1)->data());

	// Outside the application: the key from the keyring and openssl.
	const QByteArray key = storedKey();
	// 32 bytes is an AES-256 key, which the openssl check below needs.
	ASSERT_EQ(key.size(), 32);
	const QByteArray file = readFile(cameraFile());
	ASSERT_GT(file.size(), 32);
	// The layout is a 16-byte IV followed by CBC ciphertext in whole 16-byte blocks. Size above 32
	// therefore means at least two blocks of ciphertext.
	EXPECT_EQ((file.size() - 16) % 16, 0);
	const QString cipherText = home_.path() + QStringLiteral("/ciphertext");
	// openssl reads the ciphertext from a file and takes the key and the IV as hex.
	ASSERT_TRUE(writeFile(cipherText, file.mid(16)));
	int status = -1;
	const QByteArray plain = run(QStringLiteral("openssl"),
		{ QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-256-cbc"),
		  QStringLiteral("-K"), QString::fromLatin1(key.toHex()), QStringLiteral("-iv"),
		  QString::fromLatin1(file.left(16).toHex()), QStringLiteral("-in"), cipherText },
		&status);
	ASSERT_EQ(status, 0);

	CameraContainer container;
	container.VERSION = 1;
	container.COUNT = 5;
	for (int i = 0; i < 5; ++i)
		container.ITEMS.append(i == 2 ? expected : Document::DefaultSlot(i + 1)->data());
	EXPECT_EQ(plain, container.encode());
	// Pins the indented JSON format with " : " separators, not only the values.
	EXPECT_TRUE(plain.contains("\"VERSION\" : 1,\n")) << plain.toStdString();
	EXPECT_TRUE(plain.contains("\"Password\" : \"pa\\\"ss\"")) << "plain inside the ciphertext";
	EXPECT_FALSE(file.contains("pa\"ss"));
}

TEST_F(DocumentTest, SaveKeepsTheOtherItemsOfTheFileAsTheyWere)
{
	// A file from elsewhere: COUNT 7 with only five items, VERSION 3, and a Status on each item.
	CameraContainer container;
	container.VERSION = 3;
	container.COUNT = 7;
	for (int i = 0; i < 5; ++i) {
		CameraDataSt item = CameraDataSt::init(i + 1);
		item.CameraName = QStringLiteral("cam %1").arg(i + 1);
		item.Status = QStringLiteral("kept");
		container.ITEMS.append(item);
	}
	Document document;
	// Written with the same cipher and key the document uses, so the document reads it as its own.
	ASSERT_TRUE(writeFile(cameraFile(), Encryptor_Encrypt(container.encode())));

	document.saveData(4, *sampleCamera());
	std::optional<CameraContainer> stored = CameraContainer::decode(Encryptor_Decrypt(readFile(cameraFile())));
	ASSERT_TRUE(stored);
	EXPECT_EQ(stored->VERSION, 3);
	EXPECT_EQ(stored->COUNT, 7);
	// Only item 4 is replaced; VERSION, COUNT and even the other items' Status stay. A save edits
	// the container read from the file rather than writing out the document's slots.
	container.ITEMS[4] = sampleCamera()->data();
	EXPECT_EQ(stored->ITEMS, container.ITEMS);

	// An index the file has no item for writes nothing.
	const QByteArray before = readFile(cameraFile());
	document.saveData(5, *sampleCamera());
	document.saveData(-1, *sampleCamera());
	EXPECT_EQ(readFile(cameraFile()), before);
}

TEST_F(DocumentTest, UnreadableFileIsKeptAsideNotLost)
{
	CameraContainer noStatus;
	noStatus.COUNT = 5;
	for (int i = 0; i < 5; ++i)
		noStatus.ITEMS.append(CameraDataSt::init(i + 1));
	// Renaming the Status key leaves valid JSON that lacks a key the decoder requires.
	QByteArray missingKey = noStatus.encode().replace("\"Status\"", "\"Statu\"");

	struct Case {
		const char *what;
		QByteArray content;
	};
	const Case cases[] = {
		{ "not enciphered", "these are not the cameras you are looking for" },
		{ "JSON without a required key", Encryptor_Encrypt(missingKey) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Each case has its own home, so .unreadable-1 is free again.
		TestHome home;
		Document document;
		const QString path = home.file(QStringLiteral("Parvolo.dat"));
		ASSERT_TRUE(writeFile(path, c.content));

		// At start the slots stay unregistered.
		document.makeWindowControllers(nullptr);
		EXPECT_EQ(document.Data_1()[0]->IPAddress(), kUnregistered);

		const int before = dangerLines();
		document.saveData(0, *sampleCamera());
		EXPECT_GE(dangerLines(), before + 2) << "the failure and the file kept aside";
		// The unreadable file is moved aside unchanged, and a new file holding the saved slot plus
		// defaults takes its place.
		EXPECT_EQ(readFile(path + QStringLiteral(".unreadable-1")), c.content);

		std::optional<CameraContainer> stored = CameraContainer::decode(Encryptor_Decrypt(readFile(path)));
		ASSERT_TRUE(stored);
		EXPECT_EQ(stored->ITEMS[0], sampleCamera()->data());
		// The neighbouring item is the default: nothing from the unreadable file carries over.
		EXPECT_EQ(stored->ITEMS[1], Document::DefaultSlot(2)->data());

		// A second unreadable file gets a name of its own.
		ASSERT_TRUE(writeFile(path, "again"));
		document.saveData(1, *sampleCamera());
		EXPECT_EQ(readFile(path + QStringLiteral(".unreadable-1")), c.content);
		// With -1 taken the next name is -2, and the first copy is left alone.
		EXPECT_EQ(readFile(path + QStringLiteral(".unreadable-2")), "again");
	}
}

TEST_F(DocumentTest, FileUnderADeletedKeyIsKeptAside)
{
	Document document;
	document.saveData(2, *sampleCamera());
	const QByteArray old = readFile(cameraFile());
	// Without the key the old file can no longer be deciphered, so the next save treats it like
	// any unreadable file.
	CipherDeleteKey();

	document.saveData(0, *sampleCamera());
	EXPECT_EQ(readFile(cameraFile() + QStringLiteral(".unreadable-1")), old);
}

TEST_F(DocumentTest, RemovingAllSettings)
{
	Document document;
	document.saveData(2, *sampleCamera());
	document.makeWindowControllers(nullptr);
	document.EditData()->setCameraName(QStringLiteral("being edited"));
	ASSERT_TRUE(QFileInfo::exists(cameraFile()));
	int status = -1;
	// Exit status 0 means the lookup found the key; the output itself is not needed.
	storedKey(&status);
	ASSERT_EQ(status, 0);

	// Unreadable camera files kept aside hold passwords too; other files
	// beside them are not the document's.
	const QStringList aside = { QStringLiteral(".unreadable-1"), QStringLiteral(".unreadable-12") };
	// Only a suffix of .unreadable- followed by digits is the document's. An empty suffix, a
	// non-digit suffix or no suffix is not, and the match is case-sensitive.
	const QStringList others = { QStringLiteral(".unreadable-"), QStringLiteral(".unreadable-1x"),
				     QStringLiteral(".unreadable") };
	// Names that differ only in case are other files.
	const QStringList otherCase = { home_.file(QStringLiteral("parvolo.dat.unreadable-2")),
					home_.file(QStringLiteral("PARVOLO.DAT.UNREADABLE-3")),
					home_.file(QStringLiteral("Parvolo.dat.Unreadable-4")) };
	// Every file holds the same text; the checks below test which of them removeFile deletes.
	QStringList written = otherCase;
	for (const QString &suffix : aside + others)
		written.append(cameraFile() + suffix);
	for (const QString &path : written) {
		QFile file(path);
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		file.write("secret");
	}

	// What the menu command does: the document's part, then the key.
	TobrixLogger_Init(2, logFile_.toUtf8().constData());
	document.removeFile();
	CipherDeleteKey();

	EXPECT_FALSE(QFileInfo::exists(cameraFile()));
	for (const QString &suffix : aside)
		EXPECT_FALSE(QFileInfo::exists(cameraFile() + suffix)) << suffix.toStdString();
	for (const QString &suffix : others)
		EXPECT_TRUE(QFileInfo::exists(cameraFile() + suffix)) << suffix.toStdString();
	for (const QString &path : otherCase)
		EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
	// Two files match, .unreadable-1 and .unreadable-12; the other names are not counted.
	EXPECT_TRUE(readFile(logFile_).contains("\t2 camera file(s) kept aside as unreadable were removed.\n"));
	for (int slot = 1; slot <= 5; ++slot)
		EXPECT_EQ(readFile(home_.file(QStringLiteral("ZULState%1_set").arg(slot))), "0") << slot;
	for (const CameraDataPtr &record : document.Data_1()) {
		EXPECT_EQ(record->IPAddress(), kUnregistered);
		EXPECT_TRUE(record->IsCleared());
	}
	// The record being edited is cleared as well, not only the stored slots.
	EXPECT_TRUE(document.EditData()->IsCleared());
	storedKey(&status);
	EXPECT_NE(status, 0) << "the key is gone";

	// No file to remove: logged, and the counters are raised all the same.
	const int before = dangerLines();
	document.removeFile();
	EXPECT_EQ(dangerLines(), before + 1);
	// The second removal raises the counters again, so ZULState5_set goes from 0 to 1.
	EXPECT_EQ(readFile(home_.file(QStringLiteral("ZULState5_set"))), "1");

	// The next store starts a new file and a new key.
	document.saveData(0, *sampleCamera());
	storedKey(&status);
	EXPECT_EQ(status, 0);
	// The new file is made from nothing, so no file is put aside.
	EXPECT_FALSE(QFileInfo::exists(cameraFile() + QStringLiteral(".unreadable-1")));
}

TEST_F(DocumentTest, PlainDataOfTheDocument)
{
	Document document;
	CameraDataPtr shown = sampleCamera();
	QList<CameraDataPtr> records = document.Data_1();
	records[2] = shown;
	// dataOfType serializes the slots set here.
	document.setData_1(records);

	const QJsonObject root = QJsonDocument::fromJson(document.dataOfType(QString())).object();
	EXPECT_EQ(root.value(QStringLiteral("VERSION")).toInt(), 1);
	EXPECT_EQ(root.value(QStringLiteral("COUNT")).toInt(), 5);
	const QJsonArray items = root.value(QStringLiteral("ITEMS")).toArray();
	ASSERT_EQ(items.size(), 5);
	for (const auto &item : items)
		EXPECT_EQ(item.toObject().value(QStringLiteral("Status")).toString(), QString());

	// Plain JSON in, slots out; data that does not decode leaves them.
	Document other;
	// Plain JSON is accepted whatever type name comes with it.
	EXPECT_TRUE(other.readFromData(document.dataOfType(QString()), QStringLiteral("exampletext")));
	EXPECT_EQ(other.Data_1()[2]->CameraName(), shown->CameraName());
	// Returns true even for "{}", so the result does not tell whether the slots changed.
	EXPECT_TRUE(other.readFromData("{}", QString()));
	EXPECT_EQ(other.Data_1()[2]->CameraName(), shown->CameraName());
}

} // namespace
