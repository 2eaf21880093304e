/*
 * Exercises the camera record through Qt's property system and through its own accessors. Every
 * listed property must read back what was written and emit only its own notify signal. The tests
 * also cover how IsManual reads check-box states and how the display status stays out of the
 * stored value. Further cases check address matching, the settings and camera comparisons, and
 * Clear.
 */
#include <parvolo/model/CameraData.h>

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSignalSpy>

#include <map>
#include <memory>

namespace {

// Slot 2 with the other fields filled in, so the writes and comparisons below have values to
// differ from.
CameraDataSt sampleValue()
{
	CameraDataSt v = CameraDataSt::init(2);
	v.ModelName = "QTR-MV40";
	v.CameraName = "Door";
	v.IPAddress = "10.0.0.5";
	v.HTTPPort = "8080";
	v.RTSPPort = "8554";
	v.User = "admin";
	v.Pasword = "pw";
	v.CodecNo = 2;
	v.IsConfirmed = 0;
	v.SizeFramerate = "1280×720/30";
	v.Resolution = "1280×720";
	v.MacAddr = "aa";
	v.SubnetMask = "bb";
	v.DefaultGW = "cc";
	v.Status = "On stream";
	v.IsManual = true;
	v.Audio = "On";
	return v;
}

// An unknown name gives index -1, and property(-1) yields an invalid QMetaProperty, which the loop
// below asserts against.
QMetaProperty propertyNamed(const QObject &object, const QString &name)
{
	const QMetaObject *meta = object.metaObject();
	return meta->property(meta->indexOfProperty(name.toLatin1()));
}

} // namespace

TEST(CameraRecord, EveryPropertyIsReadWritableAndObservableByName)
{
	CameraData record(sampleValue());
	EXPECT_EQ(record.property("No").toLongLong(), 2);
	EXPECT_EQ(record.property("ModelName").toString(), "QTR-MV40");
	EXPECT_EQ(record.property("Pasword").toString(), "pw");
	EXPECT_EQ(record.property("IsManual").toInt(), 1);
	EXPECT_EQ(record.property("Status").toString(), "On stream");

	// One value per property, each different from the sample (No goes 2 to 5, Audio "On" to ""),
	// so every write is a change and has to emit.
	const std::map<QString, QVariant> writes = {
		{"No", qint64(5)}, {"ModelName", "m"}, {"CameraName", "c"}, {"IPAddress", "1.2.3.4"},
		{"HTTPPort", "81"}, {"RTSPPort", "555"}, {"User", "u"}, {"Pasword", "p"},
		{"CodecNo", qint64(3)}, {"IsConfirmed", qint64(2)}, {"SizeFramerate", "s"},
		{"Resolution", "r"}, {"MacAddr", "ma"}, {"SubnetMask", "sm"}, {"DefaultGW", "gw"},
		{"Status", "st"}, {"IsManual", 0}, {"Audio", ""},
	};
	// Both are pinned at 18, so the loop covers every property and writes.at() never throws for a
	// listed name.
	ASSERT_EQ(CameraData::PropertyNames().size(), 18);
	ASSERT_EQ(writes.size(), 18u);

	for (const QString &name : CameraData::PropertyNames()) {
		SCOPED_TRACE(name.toStdString());
		QMetaProperty property = propertyNamed(record, name);
		ASSERT_TRUE(property.isValid());
		ASSERT_TRUE(property.hasNotifySignal());
		// Made before the write, so it counts only the emissions of this one write.
		QSignalSpy spy(&record, property.notifySignal());
		const QVariant value = writes.at(name);
		ASSERT_TRUE(record.setProperty(name.toLatin1(), value));
		EXPECT_EQ(record.property(name.toLatin1()), value);
		EXPECT_EQ(spy.count(), 1);
		// Other properties stay quiet.
		for (const QString &other : CameraData::PropertyNames()) {
			if (other == name)
				continue;
			// Writes the same value once more while one other property's signal is watched; that
			// write must not reach it.
			QSignalSpy quiet(&record, propertyNamed(record, other).notifySignal());
			record.setProperty(name.toLatin1(), value);
			EXPECT_EQ(quiet.count(), 0) << other.toStdString();
		}
	}

	// After the loop each property holds its value from writes, so the stored struct shows them.
	const CameraDataSt &stored = record.data();
	EXPECT_EQ(stored.No, 5);
	EXPECT_EQ(stored.Pasword, "p");
	EXPECT_EQ(stored.CodecNo, 3);
	EXPECT_EQ(stored.DefaultGW, "gw");
	EXPECT_FALSE(stored.IsManual);
	// The display status is the record's own, never stored.
	EXPECT_EQ(stored.Status, "");
	EXPECT_EQ(stored.Audio, QString(""));
}

TEST(CameraRecord, IsManualTakesCheckBoxStates)
{
	// Only 1 counts as manual; 0, negative values, 2 and larger values all give false.
	const std::pair<int, bool> cases[] = {{1, true}, {0, false}, {-1, false}, {2, false}, {100, false}};
	for (auto [state, manual] : cases) {
		CameraData record(CameraDataSt::init(1));
		// Starting from manual set means a false result proves the second write took effect.
		record.setProperty("IsManual", 1);
		record.setProperty("IsManual", state);
		EXPECT_EQ(record.data().IsManual, manual) << state;
		EXPECT_EQ(record.IsManual(), manual ? 1 : 0) << state;
	}
}

TEST(CameraRecord, ConstructionCopyAndDisplayStatus)
{
	CameraDataSt value = sampleValue();
	// With Audio emptied, the record still reads and stores it as "".
	value.Audio.reset();
	CameraData record(value);
	EXPECT_EQ(record.Status(), "On stream");
	EXPECT_EQ(record.data().Status, "");
	EXPECT_EQ(record.Audio(), "");
	EXPECT_EQ(record.data().Audio, QString(""));

	// The eighteen values in property order; the status given here is kept only for display.
	CameraData fromValues(0, "M", "C", "1.1.1.1", "80", "554", "u", "p", 2, 0, "S", "R", "ma",
			      "sm", "gw", "Found", true, "On");
	EXPECT_EQ(fromValues.Status(), "Found");
	EXPECT_EQ(fromValues.data().Status, "");
	EXPECT_EQ(fromValues.IsManual(), 1);
	EXPECT_EQ(fromValues.Audio(), "On");
	EXPECT_EQ(fromValues.CameraName(), "C");

	// The copy has no display status, holds equal data and changes on its own: renaming it leaves
	// the original "Door".
	std::shared_ptr<CameraData> copy = record.copy();
	EXPECT_EQ(copy->Status(), "");
	EXPECT_EQ(copy->data(), record.data());
	copy->setCameraName("changed");
	EXPECT_EQ(record.CameraName(), "Door");
}

TEST(CameraRecord, AddressMatch)
{
	// "Unregistered" and the empty string match each other and themselves, the comparison is
	// case-sensitive, and other addresses match only when equal.
	struct Case {
		const char *a, *b;
		bool match;
	} cases[] = {
		{"Unregistered", "", true},  {"", "Unregistered", true},
		{"", "", true},		     {"Unregistered", "Unregistered", true},
		{"Unregistered", "10.0.0.1", false}, {"unregistered", "", false},
		{"10.0.0.1", "10.0.0.1", true}, {"10.0.0.1", "10.0.0.2", false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(CameraData::AddressesMatch(c.a, c.b), c.match) << c.a << " / " << c.b;
}

TEST(CameraRecord, SameSettingsAndSameCamera)
{
	using Change = void (*)(CameraData &);
	// Each case changes one field of b. Name, model, confirmation and status count for neither
	// test; RTSP port, user, password and manual flag change the settings only; HTTP port, codec
	// and address change both.
	struct Case {
		const char *what;
		Change change;
		bool sameSettings, sameCamera;
	} cases[] = {
		{"nothing", [](CameraData &) {}, true, true},
		{"CameraName", [](CameraData &r) { r.setCameraName("x"); }, true, true},
		{"ModelName", [](CameraData &r) { r.setModelName("x"); }, true, true},
		{"IsConfirmed", [](CameraData &r) { r.setIsConfirmed(2); }, true, true},
		{"Status", [](CameraData &r) { r.setStatus("x"); }, true, true},
		{"RTSPPort", [](CameraData &r) { r.setRTSPPort("1"); }, false, true},
		{"User", [](CameraData &r) { r.setUser("x"); }, false, true},
		{"Pasword", [](CameraData &r) { r.setPasword("x"); }, false, true},
		{"IsManual", [](CameraData &r) { r.setIsManual(0); }, false, true},
		{"HTTPPort", [](CameraData &r) { r.setHTTPPort("1"); }, false, false},
		{"CodecNo", [](CameraData &r) { r.setCodecNo(1); }, false, false},
		{"IPAddress", [](CameraData &r) { r.setIPAddress("10.0.0.6"); }, false, false},
	};
	for (const Case &c : cases) {
		CameraData a(sampleValue());
		CameraData b(sampleValue());
		c.change(b);
		EXPECT_EQ(a.IsSameSettings(b), c.sameSettings) << c.what;
		EXPECT_EQ(a.IsSameCamera(b), c.sameCamera) << c.what;
	}

	// An empty address and "Unregistered" also count as the same settings.
	CameraData empty(CameraDataSt::init(1));
	CameraData unregistered(CameraDataSt::init(1));
	unregistered.setIPAddress("Unregistered");
	EXPECT_TRUE(empty.IsSameSettings(unregistered));
}

TEST(CameraRecord, ClearGivesAnEmptySlot)
{
	// Clear keeps the slot number and resolution and empties the address, status, size/framerate
	// and audio.
	CameraData record(sampleValue());
	EXPECT_FALSE(record.IsCleared());
	record.Clear();
	EXPECT_TRUE(record.IsCleared());
	EXPECT_EQ(record.No(), 2);
	EXPECT_EQ(record.Resolution(), "1280×720");
	EXPECT_EQ(record.IPAddress(), "");
	EXPECT_EQ(record.Status(), "");
	EXPECT_EQ(record.SizeFramerate(), "");
	EXPECT_EQ(record.data().Audio, QString(""));
	// An address of "Unregistered" still counts as an empty slot.
	record.setIPAddress("Unregistered");
	EXPECT_TRUE(record.IsCleared());

	// Each field that IsCleared looks at spoils it.
	using Change = void (*)(CameraData &);
	// Each change, applied to a fresh init(1) record, touches one field that IsCleared checks.
	const Change changes[] = {
		[](CameraData &r) { r.setIPAddress("1.2.3.4"); },
		[](CameraData &r) { r.setModelName("m"); },
		[](CameraData &r) { r.setCameraName("c"); },
		[](CameraData &r) { r.setUser("u"); },
		[](CameraData &r) { r.setPasword("p"); },
		[](CameraData &r) { r.setHTTPPort("81"); },
		[](CameraData &r) { r.setRTSPPort("555"); },
		[](CameraData &r) { r.setCodecNo(2); },
		[](CameraData &r) { r.setIsManual(1); },
		[](CameraData &r) { r.setIsConfirmed(0); },
	};
	for (size_t i = 0; i < std::size(changes); ++i) {
		CameraData r(CameraDataSt::init(1));
		changes[i](r);
		EXPECT_FALSE(r.IsCleared()) << i;
	}
	// Size/framerate and MAC address are not checked, so filling them leaves the slot empty.
	CameraData other(CameraDataSt::init(1));
	other.setSizeFramerate("x");
	other.setMacAddr("x");
	EXPECT_TRUE(other.IsCleared());
}
