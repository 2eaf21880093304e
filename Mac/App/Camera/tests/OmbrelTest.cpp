#include "FamilyTestSupport.h"

#include <parvolo/camera/Ombrel.h>

namespace {

const Profile kOmbrel = {"ombrel", "admin", "Ombrel/pw"};
const MakeFamily kMake = [](auto client) { return std::make_shared<Ombrel>(client); };

} // namespace

TEST(Ombrel, AsksItsGroupsAtOnce)
{
	const QStringList groups = {"system", "streaming", "stream-config", "status", "allstatus", "baseband"};
	expectFetches(kOmbrel, kMake, groups, groups);
}

TEST(Ombrel, RegistrationCodes)
{
	using C = CGI_ERRCODE;
	const QStringList noPort = {"--unset", "streaming.RTSPPort"};
	runFamilyCases(kOmbrel, kMake, Operation::Set, {
		{"every group answers", {}, {}, C::Connected, [](const CameraData &r) {
			EXPECT_EQ(r.ModelName(), "PLV-D4000");
			EXPECT_EQ(r.CameraName(), "Ombrel Studio");
			EXPECT_EQ(r.RTSPPort(), "5540");
			EXPECT_EQ(r.SizeFramerate(), "1920×1080/50");
			EXPECT_EQ(r.Audio(), "On");
		}},
		{"third stream becomes the first", {}, [](CameraData &r) { r.setCodecNo(3); }, C::Connected,
		 [](const CameraData &r) { EXPECT_EQ(r.CodecNo(), 1); }},
		{"no group answers", {"--mode", "all=close"}, {}, C::UnknownCamera, nullptr},
		{"port hidden from a user", noPort + QStringList{"--set", "status.AllOccuredNotifications=1"}, {},
		 C::OMBRForbidden, [](const CameraData &r) {
			EXPECT_EQ(r.ModelName(), "PLV-D4000");
			EXPECT_EQ(r.CameraName(), "before");
			EXPECT_EQ(r.SizeFramerate(), "old");
			EXPECT_EQ(r.Audio(), "Unset");
		 }},
		{"no port", noPort, {}, C::RTSPEmpty, nullptr},
		{"port that names another host", {"--set", "streaming.RTSPPort=1@evil.example"}, {}, C::RTSPEmpty,
		 nullptr},
		{"manual entry", noPort + QStringList{"--set", "status.AllOccuredNotifications=1"},
		 [](CameraData &r) { r.setIsManual(1); }, C::Connected,
		 [](const CameraData &r) { EXPECT_EQ(r.RTSPPort(), "1111"); }},
		{"RTSP server off, no stream mode",
		 {"--set", "streaming.RTSPServer=off", "--unset", "streaming.StreamMode"}, {}, C::Connected, nullptr},
		{"RTSP server off", {"--set", "streaming.RTSPServer=off"}, {}, C::RTSPDisabled, nullptr},
		{"stream mode not rtsp", {"--set", "streaming.StreamMode=srt"}, {}, C::RTSPDisabled, nullptr},
		{"behaviour state is not judged", {"--set", "status.BehaviorState=1"}, {}, C::Connected, nullptr},
	});
}

TEST(Ombrel, StatusCodes)
{
	using C = CGI_ERRCODE;
	std::vector<FamilyCase> cases = {
		{"no group answers", {"--mode", "all=close"}, {}, C::Connected,
		 [](const CameraData &r) { EXPECT_EQ(r.SizeFramerate(), ""); }},
		{"no behaviour state", {"--unset", "status.BehaviorState"}, {}, C::Connected, nullptr},
		{"stream mode", {"--set", "streaming.StreamMode=srt"}, {}, C::RTSPDisabled, nullptr},
	};
	for (const char *state : {"5", "6", "7", "8", "12"})
		cases.push_back({state, {"--set", QString("status.BehaviorState=") + state}, {}, C::Connected, nullptr});
	for (const char *state : {"1", "9", "05", ""})
		cases.push_back({state, {"--set", QString("status.BehaviorState=") + state}, {}, C::NotRunning, nullptr});
	runFamilyCases(kOmbrel, kMake, Operation::Pool, cases);
}
