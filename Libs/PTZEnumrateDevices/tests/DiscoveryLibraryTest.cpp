// The discovery library against the stand-in responder, a separate process
// reached over UDP on loopback.
#include "DiscoveryResponderProcess.h"
#include "DiscoveryTestSupport.h"

#include <gtest/gtest.h>

namespace {

const std::string kFrontDoor =
	"camera:MODEL=IPCARD;NAME=Front door;MAC=00:11:22:33:44:55;IPADR=192.168.0.10;"
	"GATEWAY=192.168.0.1;MASK=255.255.255.0";
// GATEWAY appears here as GATE and IPADR as IP, with the keys in alphabetical order and no spaces,
// because every comparison is on the exact text.
const std::string kFrontDoorJson =
	R"({"GATE":"192.168.0.1","IP":"192.168.0.10","MAC":"00:11:22:33:44:55","MASK":"255.255.255.0",)"
	R"("MODEL":"IPCARD","NAME":"Front door"})";
// Sent last in each scenario, so that its arrival means every reply is in.
const std::string kSentinel =
	"camera:MODEL=IPCARD;NAME=zz;MAC=m;IPADR=10.9.9.9;GATEWAY=g;MASK=k";
const std::string kSentinelJson =
	R"({"GATE":"g","IP":"10.9.9.9","MAC":"m","MASK":"k","MODEL":"IPCARD","NAME":"zz"})";

// Builds the exact top-level text expected from the library; two items a and b give
// {"COUNT":2,"ITEMS":[a,b]}, and none gives {"COUNT":0,"ITEMS":[]}.
std::string listing(const std::vector<std::string> &items)
{
	std::string json = "{\"COUNT\":" + std::to_string(items.size()) + ",\"ITEMS\":[";
	for (size_t i = 0; i < items.size(); ++i)
		json += (i ? "," : "") + items[i];
	return json + "]}";
}

// Each scenario runs its own responder and search.
std::string discover(const std::vector<std::string> &replies, size_t expectedCount,
		     std::vector<std::string> *requests = nullptr)
{
	// The responder is scoped to this call, so each scenario gets a fresh one with only its own
	// replies.
	DiscoveryResponderProcess responder(replies);
	EXPECT_TRUE(responder.running());
	// Sets KEL_TEST_DISCOVERY_DEST before Open, so the library sends its inquiry to this
	// responder.
	pointDiscoveryAt(responder.destination());
	EXPECT_EQ(EnumrateDevices_Open(), 0);
	EXPECT_EQ(EnumrateDevices_Search(), 0);
	// waitForCameras gives up after 30 s and returns the last text it fetched, so a short list
	// fails the caller's comparison instead of hanging.
	std::string json = waitForCameras(expectedCount);
	// The requests are read only after the cameras are listed, by which time the inquiry has
	// surely reached the responder.
	if (requests)
		*requests = responder.requests();
	return json;
}

TEST(DiscoveryLibraryTest, SendsTheInquiryAndListsOneCamera)
{
	std::vector<std::string> requests;
	EXPECT_EQ(discover({ kFrontDoor }, 1, &requests), listing({ kFrontDoorJson }));
	ASSERT_EQ(requests.size(), 1u);
	// Exactly one inquiry is sent, and it is compared as the hex text the responder records.
	EXPECT_EQ(requests[0], "02454e513a6e6574776f726bff03");
}

TEST(DiscoveryLibraryTest, ListsValidRepliesInOrderAndSkipsTheRest)
{
	struct Scenario {
		const char *what;
		std::vector<std::string> replies;
		std::vector<std::string> items;
	};
	const std::vector<Scenario> scenarios = {
		{ "several", { kFrontDoor, kSentinel }, { kFrontDoorJson, kSentinelJson } },
		{ "duplicates", { kFrontDoor, kFrontDoor, kSentinel },
		  { kFrontDoorJson, kFrontDoorJson, kSentinelJson } },
		{ "no name", { "camera:MODEL=IPCARD;MAC=a;IPADR=1.2.3.4;GATEWAY=b;MASK=c", kSentinel },
		  { R"({"GATE":"b","IP":"1.2.3.4","MAC":"a","MASK":"c","MODEL":"IPCARD","NAME":""})",
		    kSentinelJson } },
		{ "other model, empty MAC",
		  { "camera:MODEL=IPCARD2;NAME=x;MAC=a;IPADR=1.2.3.4;GATEWAY=b;MASK=c",
		    "camera:MODEL=IPCARD;NAME=x;MAC=;IPADR=1.2.3.4;GATEWAY=b;MASK=c", kSentinel },
		  { kSentinelJson } },
		// STX, MODEL:IPCARD 0xFF, "network" 0xFF, then MAC..MASK with the last
		// field running to the end of the text: its value takes the ETX too.
		{ "last field without end",
		  { "raw:024d4f44454c3a495043415244ff6e6574776f726bff4d41433a61ff49504144523a31ff"
		    "474154455741593a67ff4d41534b3a6b03",
		    kSentinel },
		  { R"({"GATE":"g","IP":"1","MAC":"a","MASK":"k\u0003","MODEL":"IPCARD","NAME":""})",
		    kSentinelJson } },
		// No "network" in the text, no ETX, STX missing, text cut by a zero.
		{ "malformed",
		  { "raw:024d4f44454c3a495043415244ff4d41433a61ff49504144523a31ff474154455741593a67ff"
		    "4d41534b3a6bff03",
		    "raw:024d4f44454c3a495043415244ff6e6574776f726bff",
		    "raw:014d4f44454c3a495043415244ff03",
		    "raw:024d4f44454c3a495043415244ff004d41433a61ff6e6574776f726bff03",
		    "raw:", kSentinel },
		  { kSentinelJson } },
		{ "UTF-8 name", { "camera:MODEL=IPCARD;NAME=Kamera S\\xc3\\xbcd;MAC=a;IPADR=1;GATEWAY=b;MASK=c",
				  kSentinel },
		  { "{\"GATE\":\"b\",\"IP\":\"1\",\"MAC\":\"a\",\"MASK\":\"c\",\"MODEL\":\"IPCARD\","
		    "\"NAME\":\"Kamera S\xc3\xbc" "d\"}",
		    kSentinelJson } },
	};
	for (const Scenario &scenario : scenarios) {
		// Labels any failure with the scenario's name, since every scenario runs in this one test.
		SCOPED_TRACE(scenario.what);
		EXPECT_EQ(discover(scenario.replies, scenario.items.size()), listing(scenario.items));
	}
}

TEST(DiscoveryLibraryTest, ReportsRepliesThatFailTheFrameCheck)
{
	testing::internal::CaptureStdout();
	// This is the STX-missing reply of the malformed scenario; only the sentinel is listed, hence
	// a count of 1.
	std::string json = discover({ "raw:014d4f44454c3a495043415244ff03", kSentinel }, 1);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(json, listing({ kSentinelJson }));
	// The rejected frame must be reported on stdout, which is captured around the whole search.
	EXPECT_NE(out.find("Buffcheck NG.\n"), std::string::npos) << out;
}

TEST(DiscoveryLibraryTest, NameThatIsNotUtf8IsReplacedNotFatal)
{
	// Both replies are expected, so the bad bytes in the name must not cause the reply to be
	// dropped.
	std::string json = discover(
		{ "camera:MODEL=IPCARD;NAME=A\\xc3\\x28\\x80Z;MAC=a;IPADR=1;GATEWAY=b;MASK=c", kSentinel }, 2);
	// With exceptions off, invalid JSON comes back as discarded instead of throwing, and the
	// assertion prints the text.
	auto parsed = nlohmann::json::parse(json, nullptr, false);
	ASSERT_FALSE(parsed.is_discarded()) << json;
	ASSERT_EQ(parsed["COUNT"], 2);
	const std::string name = parsed["ITEMS"][0]["NAME"];
	EXPECT_EQ(name.front(), 'A');
	EXPECT_EQ(name.back(), 'Z');
	// EF BF BD is U+FFFD in UTF-8; the test checks only that at least one appears between the kept
	// A and Z, not how many.
	EXPECT_NE(name.find("\xEF\xBF\xBD"), std::string::npos) << "replacement character";
}

TEST(DiscoveryLibraryTest, TwoCallLengthProtocol)
{
	// Without a length pointer the call returns 1, whether or not a buffer is given.
	EXPECT_EQ(EnumrateDevices_GetDeviceJson(nullptr, nullptr), 1);
	char unused[4];
	EXPECT_EQ(EnumrateDevices_GetDeviceJson(unused, nullptr), 1);

	DiscoveryResponderProcess responder({ kFrontDoor });
	ASSERT_TRUE(responder.running());
	pointDiscoveryAt(responder.destination());
	ASSERT_EQ(EnumrateDevices_Open(), 0);
	ASSERT_EQ(EnumrateDevices_Search(), 0);
	const std::string expected = listing({ kFrontDoorJson });
	ASSERT_EQ(waitForCameras(1), expected);

	size_t length = 0;
	// A null buffer with a length pointer only reports the needed length.
	ASSERT_EQ(EnumrateDevices_GetDeviceJson(nullptr, &length), 0);
	ASSERT_EQ(length, expected.size());

	// Too small: only the needed length, nothing copied.
	std::string buffer(expected.size() + 8, '#');
	// With a capacity one byte short, the call still returns 0 and reports the needed length, and
	// every '#' stays in place.
	length = expected.size() - 1;
	ASSERT_EQ(EnumrateDevices_GetDeviceJson(buffer.data(), &length), 0);
	EXPECT_EQ(length, expected.size());
	EXPECT_EQ(buffer, std::string(expected.size() + 8, '#'));

	// A larger buffer gets the text without a terminating zero.
	length = buffer.size();
	// The eight trailing '#' remain, so no terminating zero is written past the text.
	ASSERT_EQ(EnumrateDevices_GetDeviceJson(buffer.data(), &length), 0);
	EXPECT_EQ(length, expected.size());
	EXPECT_EQ(buffer, expected + "########");

	// The same replies give the same text again until the next search.
	EXPECT_EQ(fetchDeviceJson(), expected);
	// A second search against the same responder rebuilds the identical text.
	ASSERT_EQ(EnumrateDevices_Search(), 0);
	EXPECT_EQ(waitForCameras(1), expected);
}

TEST(DiscoveryLibraryTest, StopsAt112CamerasAndSearchOpensAgain)
{
	DiscoveryResponderProcess responder({ "cameras:112" });
	ASSERT_TRUE(responder.running());
	pointDiscoveryAt(responder.destination());
	ASSERT_EQ(EnumrateDevices_Open(), 0);
	ASSERT_EQ(EnumrateDevices_Search(), 0);

	auto parsed = nlohmann::json::parse(waitForCameras(112), nullptr, false);
	ASSERT_FALSE(parsed.is_discarded());
	EXPECT_EQ(parsed["COUNT"], 112);
	EXPECT_EQ(parsed["ITEMS"].size(), 112u);

	// The object is gone: no object, an empty cache, length 0.
	size_t length = 99;
	// Starting from 99 shows that length is actually overwritten with 0, not left unchanged.
	EXPECT_EQ(EnumrateDevices_GetDeviceJson(nullptr, &length), 0);
	EXPECT_EQ(length, 0u);

	// The next search opens a new object and broadcasts again.
	ASSERT_EQ(EnumrateDevices_Search(), 0);
	parsed = nlohmann::json::parse(waitForCameras(112), nullptr, false);
	ASSERT_FALSE(parsed.is_discarded());
	EXPECT_EQ(parsed["COUNT"], 112);
	// Two recorded requests show that the second search broadcast again rather than reusing the
	// ended object.
	EXPECT_EQ(responder.requests().size(), 2u);
}

TEST(DiscoveryLibraryTest, SearchReplacesAnObjectWhoseStartFailed)
{
	DiscoveryResponderProcess responder({ kFrontDoor });
	ASSERT_TRUE(responder.running());

	pointDiscoveryAt("not an address");
	// A destination that does not parse makes Open return 3.
	EXPECT_EQ(EnumrateDevices_Open(), 3);

	pointDiscoveryAt(responder.destination());
	// Search alone, without another Open, replaces the failed object and finds the camera.
	ASSERT_EQ(EnumrateDevices_Search(), 0);
	EXPECT_EQ(waitForCameras(1), listing({ kFrontDoorJson }));
}

TEST(DiscoveryLibraryTest, ReopeningWhileRepliesArriveIsSafe)
{
	DiscoveryResponderProcess responder({ "cameras:20" });
	ASSERT_TRUE(responder.running());
	pointDiscoveryAt(responder.destination());
	// Ten rounds of Open, two searches and a fetch race against the twenty replies still arriving;
	// passing means no crash and a valid list afterwards.
	for (int i = 0; i < 10; ++i) {
		ASSERT_EQ(EnumrateDevices_Open(), 0);
		ASSERT_EQ(EnumrateDevices_Search(), 0);
		ASSERT_EQ(EnumrateDevices_Search(), 0);
		fetchDeviceJson();
	}
	// Late replies of the search before the last one may be listed too.
	auto parsed = nlohmann::json::parse(waitForCameras(20), nullptr, false);
	ASSERT_FALSE(parsed.is_discarded());
	// At least 20 rather than exactly 20, since late replies may add to the count.
	EXPECT_GE(parsed["COUNT"].get<size_t>(), 20u);
}

} // namespace
