/*
 * Tests the JSON coding of camera slots and of the camera list, and the log description. Cases
 * cover the default encoding, decoding by key name whatever the order, strict type and presence
 * checks, the optional audio key, the pretty container form and password masking. Most cases start
 * from a valid encoding, edit it through Qt's JSON classes and decode the result again.
 */
#include <parvolo/model/CameraContainer.h>
#include <parvolo/model/CameraData.h>

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// A complete item as another writer might emit it (other order, extra key).
const char *kItem = R"({
  "Manual" : true, "Number" : 2, "Model Name" : "QTR-H16", "Camera Name" : "Hall",
  "IP Address" : "192.168.0.7", "HTTP Port" : "8080", "RTSP Port" : "8554",
  "User" : "admin", "Password" : "s3cr=t", "Codec No" : 3, "Confirmed" : 0,
  "SizeFramerate" : "1920×1080/59.94", "Resolution" : "1280×720",
  "MacAddr" : "00:11:22:33:44:55", "SubnetMask" : "255.255.255.0",
  "DefaultGW" : "192.168.0.1", "Status" : "On stream", "Audio" : "On", "Extra" : [1, 2]
})";

QJsonObject object(const QByteArray &json)
{
	// Invalid JSON or a non-object gives an empty object here, so a failed encoding shows up as
	// missing keys.
	return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(CameraJson, DefaultSlotEncodesItsDefaults)
{
	const QJsonObject o = object(CameraDataSt::init(3).encode());
	// 17 required keys plus Audio, which a default slot carries as the empty string.
	EXPECT_EQ(o.size(), 18);
	EXPECT_EQ(o["Number"].toInteger(), 3);
	EXPECT_EQ(o["HTTP Port"].toString(), "80");
	EXPECT_EQ(o["RTSP Port"].toString(), "554");
	EXPECT_EQ(o["Codec No"].toInteger(), 1);
	EXPECT_EQ(o["Confirmed"].toInteger(), 1);
	// Defaults of the wrong kind (true here, "x" below) make a missing or mistyped key fail the
	// check.
	EXPECT_EQ(o["Manual"].toBool(true), false);
	ASSERT_TRUE(o["Audio"].isString());
	EXPECT_EQ(o["Audio"].toString(), "");
	for (const char *key : {"Model Name", "Camera Name", "IP Address", "User", "Password",
				"SizeFramerate", "Resolution", "MacAddr", "SubnetMask", "DefaultGW",
				"Status"})
		EXPECT_EQ(o[key].toString("x"), "") << key;
}

TEST(CameraJson, DecodesEveryFieldByNameWhateverTheOrder)
{
	auto value = CameraDataSt::decode(kItem);
	ASSERT_TRUE(value);
	EXPECT_EQ(value->No, 2);
	EXPECT_EQ(value->ModelName, "QTR-H16");
	EXPECT_EQ(value->CameraName, "Hall");
	EXPECT_EQ(value->IPAddress, "192.168.0.7");
	EXPECT_EQ(value->HTTPPort, "8080");
	EXPECT_EQ(value->RTSPPort, "8554");
	EXPECT_EQ(value->User, "admin");
	EXPECT_EQ(value->Pasword, "s3cr=t");
	EXPECT_EQ(value->CodecNo, 3);
	EXPECT_EQ(value->IsConfirmed, 0);
	// Non-ASCII text survives the UTF-8 conversions in both directions.
	EXPECT_EQ(value->SizeFramerate, QString::fromUtf8("1920×1080/59.94"));
	EXPECT_EQ(value->Resolution, QString::fromUtf8("1280×720"));
	EXPECT_EQ(value->MacAddr, "00:11:22:33:44:55");
	EXPECT_EQ(value->SubnetMask, "255.255.255.0");
	EXPECT_EQ(value->DefaultGW, "192.168.0.1");
	EXPECT_EQ(value->Status, "On stream");
	EXPECT_TRUE(value->IsManual);
	EXPECT_EQ(value->Audio, QString("On"));

	// And back again, unchanged.
	EXPECT_EQ(CameraDataSt::decode(value->encode()), value);
}

TEST(CameraJson, StrictDecodingTable)
{
	const QByteArray good = CameraDataSt::init(1).encode();
	ASSERT_TRUE(CameraDataSt::decode(good));

	struct Case {
		const char *what;
		const char *key;
		QJsonValue value; // Undefined removes the key
		bool decodes;
	};
	// 1.5 fails as a non-integer, null counts as the wrong type for a required key, and lowercase
	// "number" is an unknown key that leaves the real "Number" in place.
	const Case cases[] = {
		{"Number as string", "Number", QJsonValue("1"), false},
		{"Number as fraction", "Number", QJsonValue(1.5), false},
		{"Codec No as string", "Codec No", QJsonValue("1"), false},
		{"Confirmed as bool", "Confirmed", QJsonValue(true), false},
		{"Manual as integer", "Manual", QJsonValue(1), false},
		{"HTTP Port as integer", "HTTP Port", QJsonValue(80), false},
		{"Password as null", "Password", QJsonValue(QJsonValue::Null), false},
		{"Status missing", "Status", QJsonValue(QJsonValue::Undefined), false},
		{"Number missing", "Number", QJsonValue(QJsonValue::Undefined), false},
		{"Resolution missing", "Resolution", QJsonValue(QJsonValue::Undefined), false},
		{"Audio missing", "Audio", QJsonValue(QJsonValue::Undefined), true},
		{"Audio null", "Audio", QJsonValue(QJsonValue::Null), true},
		{"Audio as integer", "Audio", QJsonValue(5), false},
		{"unknown key", "number", QJsonValue("x"), true},
		{"negative Number", "Number", QJsonValue(-4), true},
	};
	for (const Case &c : cases) {
		QJsonObject o = object(good);
		if (c.value.isUndefined())
			o.remove(c.key);
		else
			o[c.key] = c.value;
		auto decoded = CameraDataSt::decode(QJsonDocument(o).toJson());
		EXPECT_EQ(bool(decoded), c.decodes) << c.what;
	}

	// Bad syntax, a top-level array, and 2^63, one past the largest signed 64-bit value, all fail.
	EXPECT_FALSE(CameraDataSt::decode("not json"));
	EXPECT_FALSE(CameraDataSt::decode("[1, 2]"));
	EXPECT_FALSE(CameraDataSt::decode(R"({"Number": 9223372036854775808})"));
}

TEST(CameraJson, AbsentAudioStaysAbsentUntilARecordIsMadeFromIt)
{
	QJsonObject o = object(CameraDataSt::init(4).encode());
	o.remove("Audio");
	auto value = CameraDataSt::decode(QJsonDocument(o).toJson());
	ASSERT_TRUE(value);
	EXPECT_FALSE(value->Audio.has_value());
	EXPECT_FALSE(object(value->encode()).contains("Audio"));

	// Building a record fills the absent audio with the empty text, so encoding its data writes
	// the key again.
	CameraData record(*value);
	EXPECT_EQ(record.Audio(), "");
	const QJsonObject again = object(record.data().encode());
	ASSERT_TRUE(again.contains("Audio"));
	EXPECT_EQ(again["Audio"].toString("x"), "");

	// null reads like a missing key.
	o["Audio"] = QJsonValue::Null;
	auto nulled = CameraDataSt::decode(QJsonDocument(o).toJson());
	ASSERT_TRUE(nulled);
	EXPECT_FALSE(nulled->Audio.has_value());
}

TEST(CameraJson, ContainerRoundTripAndPrettyForm)
{
	CameraContainer container;
	container.VERSION = 1;
	container.COUNT = 2;
	container.ITEMS = {CameraDataSt::init(1), *CameraDataSt::decode(kItem)};
	// An "Unregistered" address is plain text to the coder and must survive the round trip.
	container.ITEMS[0].IPAddress = "Unregistered";
	// With this item's audio absent, the second item holds the only "Audio" key in the text.
	container.ITEMS[0].Audio.reset();

	const QByteArray text = container.encode();
	// The prefix fixes the two-space indent, the " : " separator and the VERSION, COUNT, ITEMS
	// order.
	EXPECT_TRUE(text.startsWith("{\n  \"VERSION\" : 1,\n  \"COUNT\" : 2,\n  \"ITEMS\" : [\n    {\n      \"Number\" : 1,\n"))
		<< text.constData();
	// Keys of each item in field order; "Audio" only where present.
	const qsizetype number = text.indexOf("\"Number\" : 2");
	const qsizetype manual = text.indexOf("\"Manual\" : true");
	const qsizetype audio = text.indexOf("\"Audio\" : \"On\"");
	// kItem lists Manual first, yet the encoding puts Number before Manual before Audio.
	EXPECT_LT(number, manual);
	EXPECT_LT(manual, audio);
	EXPECT_EQ(text.count("\"Audio\""), 1);
	EXPECT_TRUE(text.contains(QString::fromUtf8("1920×1080/59.94").toUtf8()));

	// Pretty output decodes back to an equal container, absent audio included.
	EXPECT_EQ(CameraContainer::decode(text), container);
}

TEST(CameraJson, ContainerDecodingIsStrict)
{
	CameraContainer container{1, 1, {CameraDataSt::init(1)}};
	const QJsonObject good = object(container.encode());

	// Removing any one of the three top-level keys fails decoding.
	for (const char *key : {"VERSION", "COUNT", "ITEMS"}) {
		QJsonObject o = good;
		o.remove(key);
		EXPECT_FALSE(CameraContainer::decode(QJsonDocument(o).toJson())) << key;
	}

	// One bad item spoils the whole container.
	QJsonObject o = good;
	QJsonArray items = o["ITEMS"].toArray();
	QJsonObject bad = object(CameraDataSt::init(2).encode());
	bad["Number"] = "2";
	items.append(bad);
	o["ITEMS"] = items;
	QString error;
	EXPECT_FALSE(CameraContainer::decode(QJsonDocument(o).toJson(), &error));
	// The error comes from the failing item and names its key.
	EXPECT_TRUE(error.contains("\"Number\"")) << error.toStdString();
	// Truncated JSON fails in the parser, which still fills the error.
	EXPECT_FALSE(CameraContainer::decode("{\"VERSION\": 1,", &error));
	EXPECT_FALSE(error.isEmpty());

	// COUNT and VERSION are taken as found.
	o = good;
	o["COUNT"] = 7;
	o["VERSION"] = 9;
	auto decoded = CameraContainer::decode(QJsonDocument(o).toJson());
	ASSERT_TRUE(decoded);
	EXPECT_EQ(decoded->COUNT, 7);
	EXPECT_EQ(decoded->VERSION, 9);
	// COUNT says 7 yet one item is decoded; nothing checks them against each other.
	EXPECT_EQ(decoded->ITEMS.size(), 1);
}

TEST(CameraJson, DescriptionMasksPasswords)
{
	CameraContainer container{1, 1, {*CameraDataSt::decode(kItem)}};
	const QString text = container.describe();
	EXPECT_FALSE(text.contains("s3cr=t"));
	EXPECT_TRUE(text.contains("Pasword: \"********\""));
	EXPECT_TRUE(text.contains("User: \"admin\""));
	EXPECT_TRUE(text.contains("Status: \"On stream\""));

	CameraDataSt value = CameraDataSt::init(1);
	value.CameraName = "%8"; // must not be taken for a placeholder
	value.Pasword = "pw";
	const QString one = DescribeCameraDataSt(value);
	EXPECT_TRUE(one.contains("CameraName: \"%8\""));
	// Only the masked form appears, so the two-letter password followed by a quote is absent.
	EXPECT_FALSE(one.contains("pw\""));
}
