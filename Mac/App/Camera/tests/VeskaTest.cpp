/*
 * Runs the same family checks for Veska, which queries five groups including codecconfig. The
 * tables pin down where Veska differs: registration turns a third stream into the first, while
 * polling keeps it and reports it as unsupported. A port such as "0x22" counts as missing.
 * RTSPServer=off alone leaves the camera connected, and RTSPDisabled needs a non-RTSP stream mode
 * with the server on.
 */
#include "FamilyTestSupport.h"

#include <parvolo/camera/Veska.h>

namespace {

const Profile kVeska = {"veska", "admin", "Veska@pw"};
const MakeFamily kMake = [](auto client) { return std::make_shared<Veska>(client); };

} // namespace

TEST(Veska, AsksItsGroupsAtOnce)
{
	const QStringList groups = {"system", "network", "camera", "stream", "codecconfig"};
	// Every listed group is expected to be fetched.
	expectFetches(kVeska, kMake, groups, groups);
}

TEST(Veska, RegistrationCodes)
{
	using C = CGI_ERRCODE;
	runFamilyCases(kVeska, kMake, Operation::Set, {
		{"every group answers", {}, {}, C::Connected, [](const CameraData &r) {
			EXPECT_EQ(r.ModelName(), "FAWK-TN4");
			EXPECT_EQ(r.CameraName(), "Veska Door");
			EXPECT_EQ(r.RTSPPort(), "8554");
			EXPECT_EQ(r.SizeFramerate(), "3840×2160/29.97");
			EXPECT_EQ(r.Audio(), "Off");
		}},
		{"third stream becomes the first", {}, [](CameraData &r) { r.setCodecNo(3); }, C::Connected,
		 [](const CameraData &r) {
			// Registration moves stream 3 to stream 1 and reads that stream's size; this happens
			// even when no group answers.
			EXPECT_EQ(r.CodecNo(), 1);
			EXPECT_EQ(r.SizeFramerate(), "3840×2160/29.97");
		 }},
		{"no group answers, third stream", {"--mode", "all=close"}, [](CameraData &r) { r.setCodecNo(3); },
		 C::UnknownCamera, [](const CameraData &r) { EXPECT_EQ(r.CodecNo(), 1); }},
		{"no ModelName", {"--unset", "system.ModelName"}, {}, C::UnknownCamera, nullptr},
		{"no RTSPPort", {"--unset", "network.RTSPPort"}, {}, C::RTSPEmpty,
		 [](const CameraData &r) { EXPECT_EQ(r.ModelName(), "FAWK-TN4"); }},
		{"RTSPPort not decimal", {"--set", "network.RTSPPort=0x22"}, {}, C::RTSPEmpty, nullptr},
		{"manual entry keeps its port", {"--unset", "network.RTSPPort"},
		 [](CameraData &r) { r.setIsManual(1); }, C::Connected,
		 [](const CameraData &r) { EXPECT_EQ(r.RTSPPort(), "1111"); }},
		{"stream mode not rtsp, RTSP server on",
		 {"--set", "stream.StreamMode=http", "--set", "stream.RTSPServer=on"}, {}, C::RTSPDisabled, nullptr},
		{"RTSP server off is not read", {"--set", "stream.RTSPServer=off"}, {}, C::Connected, nullptr},
		{"codec", {"--set", "codecconfig.ImageCodec2=h265"}, [](CameraData &r) { r.setCodecNo(2); },
		 C::UnsupportedCodec, [](const CameraData &r) { EXPECT_EQ(r.SizeFramerate(), "1280×720/25"); }},
		{"power off", {"--set", "stream.Power=off"}, {}, C::CameraStandBy, nullptr},
		{"power not reported", {"--unset", "stream.Power"}, {}, C::Connected, nullptr},
	});
}

TEST(Veska, StatusCodes)
{
	using C = CGI_ERRCODE;
	// Unlike registration, polling keeps CodecNo 3 and reports UnsupportedCodec, and a closed
	// camera still counts as Connected with an empty size.
	runFamilyCases(kVeska, kMake, Operation::Pool, {
		{"every group answers", {}, {}, C::Connected,
		 [](const CameraData &r) { EXPECT_EQ(r.CameraName(), "Veska Door"); }},
		{"third stream stays and is read", {}, [](CameraData &r) { r.setCodecNo(3); }, C::UnsupportedCodec,
		 [](const CameraData &r) { EXPECT_EQ(r.CodecNo(), 3); }},
		{"no group answers", {"--mode", "all=close"}, {}, C::Connected,
		 [](const CameraData &r) { EXPECT_EQ(r.SizeFramerate(), ""); }},
		{"stream mode", {"--set", "stream.StreamMode=off"}, {}, C::RTSPDisabled, nullptr},
		{"power off", {"--set", "stream.Power=off"}, {}, C::CameraStandBy, nullptr},
	});
}
