// The device enumerator over the discovery library and the stand-in
// responder, a separate process reached over UDP on loopback.
#include <parvolo/discovery/DeviceEnumrator.h>

#include <PTZEnumrateDevices.h>

#include "DiscoveryResponderProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using DevList = std::pair<std::optional<QList<CameraDataPtr>>, int64_t>;

// Lists until the condition holds (at most 5 s); gives the last list.
template<typename Condition>
DevList listUntil(Condition condition)
{
	// Calls GetDevList every 10 ms until the condition holds or 30 s have passed. The do-while
	// makes at least one call, and the last list is returned even when the condition never held,
	// so the caller's assertions report the failure.
	DevList list;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	do {
		list = GetDevList();
		if (condition(list))
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	} while (std::chrono::steady_clock::now() < deadline);
	return list;
}

DevList listUntilSize(qsizetype size)
{
	// A refused list (no value) never satisfies this.
	return listUntil([size](const DevList &l) { return l.first && l.first->size() >= size; });
}

void searchAt(const DiscoveryResponderProcess &responder)
{
	ASSERT_TRUE(responder.running());
	// The destination is read from the environment by the library, so it is set before Open and
	// Search re-point the search at this responder.
	setenv("KEL_TEST_DISCOVERY_DEST", responder.destination().c_str(), 1);
	ASSERT_EQ(EnumrateDevices_Open(), 0);
	ASSERT_EQ(EnumrateDevices_Search(), 0);
}

std::string camera(const std::string &name, int n)
{
	const std::string i = std::to_string(n);
	// With a one-digit n, camera 2 gets MAC 00:00:00:00:00:02 and IP 10.1.1.2.
	return "camera:MODEL=IPCARD;NAME=" + name + ";MAC=00:00:00:00:00:0" + i + ";IPADR=10.1.1." + i +
	       ";GATEWAY=10.1.1.254;MASK=255.255.255.0";
}

QStringList namesOf(const QList<CameraDataPtr> &records)
{
	QStringList names;
	for (const CameraDataPtr &record : records)
		names << record->CameraName();
	return names;
}

TEST(DeviceEnumratorTest, FirstUseSearchesAndRecordsGetTheDefaults)
{
	DiscoveryResponderProcess responder({ camera("b", 1), camera("a", 2), camera("C", 3) });
	ASSERT_TRUE(responder.running());
	// Set before the first shared() call, so the search started by the constructor reaches this
	// responder.
	setenv("KEL_TEST_DISCOVERY_DEST", responder.destination().c_str(), 1);
	DeviceEnumrator::shared();

	DevList list = listUntilSize(3);
	ASSERT_TRUE(list.first);
	EXPECT_EQ(list.second, 0);
	// The order is by code point: 'C' (0x43) comes before 'a' (0x61) and 'b' (0x62).
	EXPECT_EQ(namesOf(*list.first), (QStringList { "C", "a", "b" }));
	for (const CameraDataPtr &record : *list.first) {
		// Recovers each camera's number from its name as passed to the responder above.
		const int n = record->CameraName() == "b" ? 1 : record->CameraName() == "a" ? 2 : 3;
		EXPECT_EQ(record->No(), 0);
		EXPECT_EQ(record->ModelName(), "IPCARD");
		EXPECT_EQ(record->IPAddress(), QStringLiteral("10.1.1.%1").arg(n));
		EXPECT_EQ(record->MacAddr(), QStringLiteral("00:00:00:00:00:0%1").arg(n));
		EXPECT_EQ(record->SubnetMask(), "255.255.255.0");
		EXPECT_EQ(record->DefaultGW(), "10.1.1.254");
		EXPECT_EQ(record->HTTPPort(), "80");
		EXPECT_EQ(record->RTSPPort(), "554");
		EXPECT_EQ(record->CodecNo(), 1);
		EXPECT_EQ(record->IsConfirmed(), 1);
		EXPECT_EQ(record->Resolution(), QStringLiteral("1280\u00D7720"));
		EXPECT_EQ(record->IsManual(), 0);
		EXPECT_TRUE(record->User().isEmpty() && record->Pasword().isEmpty());
		EXPECT_TRUE(record->SizeFramerate().isEmpty() && record->Status().isEmpty());
		EXPECT_TRUE(record->Audio().isEmpty());
	}
	// Repeated calls return the same instance.
	EXPECT_EQ(&DeviceEnumrator::shared(), &DeviceEnumrator::shared());
}

// The test expects a reported count of 112 to be refused with 112 returned, and 111 to be listed
// in full, pinning the COUNT >= MAX_DEVS boundary.
TEST(DeviceEnumratorTest, RefusesFrom112Cameras)
{
	{
		DiscoveryResponderProcess responder({ "cameras:112" });
		searchAt(responder);
		// Polls until the list is refused, since early answers may still be below the limit.
		DevList list = listUntil([](const DevList &l) { return !l.first; });
		EXPECT_FALSE(list.first);
		EXPECT_EQ(list.second, 112);
	}
	{
		DiscoveryResponderProcess responder({ "cameras:111" });
		searchAt(responder);
		DevList list = listUntilSize(111);
		ASSERT_TRUE(list.first);
		EXPECT_EQ(list.first->size(), 111);
		EXPECT_EQ(list.second, 0);
	}
}

TEST(DeviceEnumratorTest, NoCamerasAndOddNames)
{
	{
		DiscoveryResponderProcess responder({});
		searchAt(responder);
		// A single call with no polling, because an empty list is the expected answer whether or
		// not replies have arrived.
		DevList list = GetDevList();
		ASSERT_TRUE(list.first);
		EXPECT_TRUE(list.first->isEmpty());
		EXPECT_EQ(list.second, 0);
	}
	{
		DiscoveryResponderProcess responder({ camera("Z\\xc3\\x28", 1), camera("A", 2) });
		searchAt(responder);
		DevList list = listUntilSize(2);
		ASSERT_TRUE(list.first);
		// "A" sorts first because 'A' (0x41) is below 'Z' (0x5A).
		EXPECT_EQ(namesOf(*list.first), (QStringList { "A", QStringLiteral("Z\uFFFD(") }));
	}
}

TEST(DeviceEnumratorTest, DecodingIsStrict)
{
	// Called directly with JSON text, without the library or a responder.
	const EnumJsonContainer empty = DecodeEnumJson(R"({"COUNT":0,"ITEMS":[]})");
	EXPECT_EQ(empty.COUNT, 0);
	EXPECT_TRUE(empty.ITEMS.isEmpty());

	// COUNT 9 with one item and an extra key "X" still decodes, since neither is checked.
	const EnumJsonContainer one = DecodeEnumJson(
		R"({"COUNT":9,"ITEMS":[{"GATE":"g","IP":"i","MAC":"m","MASK":"k","MODEL":"o","NAME":"n","X":1}]})");
	EXPECT_EQ(one.COUNT, 9);
	ASSERT_EQ(one.ITEMS.size(), 1);
	EXPECT_EQ(one.ITEMS[0].GATE, "g");
	EXPECT_EQ(one.ITEMS[0].NAME, "n");

	// In turn: empty text, a non-object root, missing COUNT, string COUNT, fractional COUNT,
	// missing ITEMS, missing NAME, numeric NAME and a non-object item. Each must throw an
	// EnumError of kind unknown.
	for (const char *bad : {
		     "",
		     "[]",
		     R"({"ITEMS":[]})",
		     R"({"COUNT":"1","ITEMS":[]})",
		     R"({"COUNT":1.5,"ITEMS":[]})",
		     R"({"COUNT":0})",
		     R"({"COUNT":1,"ITEMS":[{"GATE":"g","IP":"i","MAC":"m","MASK":"k","MODEL":"o"}]})",
		     R"({"COUNT":1,"ITEMS":[{"GATE":"g","IP":"i","MAC":"m","MASK":"k","MODEL":"o","NAME":3}]})",
		     R"({"COUNT":1,"ITEMS":[1]})",
	     }) {
		// Names the failing input in any failure message from this iteration.
		SCOPED_TRACE(bad);
		try {
			DecodeEnumJson(bad);
			ADD_FAILURE() << "decoded";
		} catch (const EnumError &error) {
			EXPECT_EQ(error.kind(), EnumError::Kind::unknown);
		}
	}
}

TEST(DeviceEnumratorTest, SortsByCodePointsOfComposedNames)
{
	QList<CameraDataPtr> records;
	const QStringList names = {
		QStringLiteral("\u00E9"),       // é, composed
		QStringLiteral("f"),
		QStringLiteral("e\u0301"),      // é, decomposed: equal to the first
		QStringLiteral("\U0001F600"),   // above the basic plane
		QStringLiteral("\uFF21"),       // fullwidth A, below it
		QStringLiteral("B"),
		QStringLiteral("a"),
	};
	for (const QString &name : names) {
		CameraDataSt value = CameraDataSt::init(0);
		value.CameraName = name;
		records.append(std::make_shared<CameraData>(value));
	}
	SortByCameraName(records);
	// Trace: B (0x42), a (0x61), f (0x66), then composed é (0xE9), then decomposed é, which
	// normalises to 0xE9 and stays second by stability. Then U+FF21, and U+1F600 last.
	EXPECT_EQ(namesOf(records), (QStringList { "B", "a", "f", QStringLiteral("\u00E9"), QStringLiteral("e\u0301"),
						   QStringLiteral("\uFF21"), QStringLiteral("\U0001F600") }));
}

} // namespace
