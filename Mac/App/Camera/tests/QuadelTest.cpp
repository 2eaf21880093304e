#include "FamilyTestSupport.h"

#include <parvolo/camera/Quadel.h>

namespace {

const Profile kQuadel = {"quadel", "operator", "Quadel pw"};
const MakeFamily kMake = [](auto client) { return std::make_shared<Quadel>(client); };

} // namespace

TEST(Quadel, AsksItsGroupsAtOnce)
{
	const QStringList groups = {"system", "network", "camera"};
	expectFetches(kQuadel, kMake, groups, groups, [](CameraData &r) { r.setCodecNo(2); });
}

TEST(Quadel, RegistrationCodes)
{
	using C = CGI_ERRCODE;
	runFamilyCases(kQuadel, kMake, Operation::Set, {
		{"first stream moves to the second", {}, {}, C::Connected, [](const CameraData &r) {
			EXPECT_EQ(r.CodecNo(), 2);
			EXPECT_EQ(r.ModelName(), "QTR-MV40");
			EXPECT_EQ(r.CameraName(), "Quadel Stage");
			EXPECT_EQ(r.RTSPPort(), "10554");
			EXPECT_EQ(r.SizeFramerate(), "1920×1080/59.94");
			EXPECT_EQ(r.Audio(), "On");
		}},
		{"no group answers", {"--mode", "all=close"}, {}, C::UnknownCamera,
		 [](const CameraData &r) { EXPECT_EQ(r.CodecNo(), 2); }},
		{"third stream has no port key", {}, [](CameraData &r) { r.setCodecNo(3); }, C::RTSPEmpty,
		 [](const CameraData &r) {
			EXPECT_EQ(r.CodecNo(), 3);
			EXPECT_EQ(r.ModelName(), "QTR-MV40");
			EXPECT_EQ(r.CameraName(), "before");
			EXPECT_EQ(r.SizeFramerate(), "old");
		 }},
		{"manual entry, third stream", {},
		 [](CameraData &r) {
			r.setCodecNo(3);
			r.setIsManual(1);
		 },
		 C::Connected,
		 [](const CameraData &r) {
			EXPECT_EQ(r.RTSPPort(), "1111");
			EXPECT_EQ(r.CameraName(), "Quadel Stage");
			EXPECT_EQ(r.SizeFramerate(), "old");
		 }},
		{"port key that names another host", {"--set", "network.RTSPPort2=10554@evil.example"}, {},
		 C::RTSPEmpty, nullptr},
		{"codec in capitals", {"--set", "camera.ImageCodec2=H264"}, {}, C::UnsupportedCodec, nullptr},
		{"codec and power both fail", {"--set", "camera.ImageCodec2=h265", "--set", "system.Power=off"}, {},
		 C::UnsupportedCodec, nullptr},
		{"power not reported", {"--unset", "system.Power"}, {}, C::CameraStandBy, nullptr},
		{"power On", {"--set", "system.Power=On"}, {}, C::CameraStandBy, nullptr},
	});
}

TEST(Quadel, StatusCodes)
{
	using C = CGI_ERRCODE;
	const auto secondStream = [](CameraData &r) { r.setCodecNo(2); };
	runFamilyCases(kQuadel, kMake, Operation::Pool, {
		{"every group answers", {}, secondStream, C::Connected,
		 [](const CameraData &r) { EXPECT_EQ(r.SizeFramerate(), "1920×1080/59.94"); }},
		{"no group answers", {"--mode", "all=close"}, secondStream, C::CameraStandBy,
		 [](const CameraData &r) { EXPECT_EQ(r.SizeFramerate(), ""); }},
		{"one size key", {"--unset", "camera.FrameRate2"}, secondStream, C::Connected,
		 [](const CameraData &r) { EXPECT_EQ(r.SizeFramerate(), ""); }},
		{"codec", {"--set", "camera.ImageCodec2=h265"}, secondStream, C::UnsupportedCodec, nullptr},
		{"first stream is read as stored", {}, {}, C::UnsupportedCodec,
		 [](const CameraData &r) { EXPECT_EQ(r.CodecNo(), 1); }},
	});
}
