#include "FamilyTestSupport.h"

#include <parvolo/camera/Tolvek.h>

namespace {

const Profile kTolvek = {"tolvek", "admin", "Tolvek:pw 1"};
const MakeFamily kMake = [](auto client) { return std::make_shared<Tolvek>(client); };
const QStringList kAllClosed = {"--mode", "all=close"};

} // namespace

TEST(Tolvek, AsksItsGroupsAtOnce)
{
	EXPECT_EQ(Tolvek(nullptr).CommandList,
		  (QList<QueryCommands>{QueryCommands::system, QueryCommands::network, QueryCommands::camera,
					QueryCommands::stream}));
	const QStringList groups = {"system", "network", "camera", "stream"};
	// Every group in CommandList is expected to be fetched.
	expectFetches(kTolvek, kMake, groups, groups);
}

TEST(Tolvek, RegistrationCodes)
{
	using C = CGI_ERRCODE;
	runFamilyCases(kTolvek, kMake, Operation::Set, {
		{"every group answers", {}, {}, C::Connected, [](const CameraData &r) {
			EXPECT_EQ(r.ModelName(), "QTR-P900");
			EXPECT_EQ(r.CameraName(), "Tolvek Hall");
			EXPECT_EQ(r.RTSPPort(), "554");
			EXPECT_EQ(r.SizeFramerate(), "1920×1080/59.94");
			EXPECT_EQ(r.Audio(), "On");
			EXPECT_EQ(r.CodecNo(), 1);
		}},
		{"no group answers", kAllClosed, {}, C::UnknownCamera, [](const CameraData &r) {
			EXPECT_EQ(r.ModelName(), "");
			EXPECT_EQ(r.RTSPPort(), "1111");
		}},
		{"no ModelName", {"--unset", "system.ModelName"}, {}, C::UnknownCamera, nullptr},
		{"no RTSPPort", {"--unset", "network.RTSPPort"}, {}, C::RTSPEmpty, [](const CameraData &r) {
			// The model is expected to be read but the camera name to stay "before", so a missing
			// port ends registration before the name is taken.
			EXPECT_EQ(r.ModelName(), "QTR-P900");
			EXPECT_EQ(r.CameraName(), "before");
			EXPECT_EQ(r.RTSPPort(), "1111");
		}},
		{"RTSPPort that names another host", {"--set", "network.RTSPPort=554@evil.example"}, {},
		 C::RTSPEmpty, [](const CameraData &r) { EXPECT_EQ(r.RTSPPort(), "1111"); }},
		{"RTSPPort out of range", {"--set", "network.RTSPPort=65536"}, {}, C::RTSPEmpty, nullptr},
		{"manual entry keeps its port", {"--unset", "network.RTSPPort"},
		 [](CameraData &r) { r.setIsManual(1); }, C::Connected,
		 [](const CameraData &r) {
			// A manual record keeps its own port, so a missing RTSPPort still gives Connected, and
			// the name is filled.
			EXPECT_EQ(r.RTSPPort(), "1111");
			EXPECT_EQ(r.CameraName(), "Tolvek Hall");
		 }},
		{"RTSP server off", {"--set", "stream.RTSPServer=off"}, {}, C::RTSPDisabled,
		 [](const CameraData &r) {
			// Every field before the stream test was filled.
			EXPECT_EQ(r.CameraName(), "Tolvek Hall");
			EXPECT_EQ(r.SizeFramerate(), "1920×1080/59.94");
			EXPECT_EQ(r.Audio(), "On");
		 }},
		{"stream mode not rtsp", {"--set", "stream.StreamMode=http"}, {}, C::RTSPDisabled, nullptr},
		{"stream mode not rtsp, no RTSP server key",
		 {"--set", "stream.StreamMode=http", "--unset", "stream.RTSPServer"}, {}, C::Connected, nullptr},
		{"second stream is not H.264", {}, [](CameraData &r) { r.setCodecNo(2); }, C::UnsupportedCodec,
		 [](const CameraData &r) { EXPECT_EQ(r.SizeFramerate(), "1280×720/30"); }},
		{"third stream is not reported", {}, [](CameraData &r) { r.setCodecNo(3); }, C::Connected,
		 [](const CameraData &r) {
			// A third stream is neither read nor rejected: CodecNo stays 3 and the size keeps
			// "old", while the second stream is read and refused.
			EXPECT_EQ(r.CodecNo(), 3);
			EXPECT_EQ(r.SizeFramerate(), "old");
		 }},
		{"power off", {"--set", "stream.Power=standby"}, {}, C::CameraStandBy, nullptr},
		{"power not reported", {"--unset", "stream.Power"}, {}, C::Connected, nullptr},
	});
}

TEST(Tolvek, StatusCodes)
{
	using C = CGI_ERRCODE;
	// Polling does not require a model name or a port: the first case unsets both and still
	// expects Connected.
	runFamilyCases(kTolvek, kMake, Operation::Pool, {
		{"every group answers", {"--unset", "system.ModelName", "--unset", "network.RTSPPort"}, {},
		 C::Connected, [](const CameraData &r) {
			EXPECT_EQ(r.ModelName(), "");
			EXPECT_EQ(r.RTSPPort(), "1111");
			EXPECT_EQ(r.CameraName(), "Tolvek Hall");
			EXPECT_EQ(r.SizeFramerate(), "1920×1080/59.94");
			EXPECT_EQ(r.Audio(), "On");
		 }},
		{"no group answers", kAllClosed, {}, C::Connected, [](const CameraData &r) {
			// With no group answering, polling still reports Connected; the size is expected empty
			// while the name and audio keep their earlier values.
			EXPECT_EQ(r.SizeFramerate(), "");
			EXPECT_EQ(r.CameraName(), "before");
			EXPECT_EQ(r.Audio(), "Unset");
		 }},
		{"RTSP server off", {"--set", "stream.RTSPServer=off"}, {}, C::RTSPDisabled, nullptr},
		{"codec", {"--set", "camera.ImageCodec1=mjpeg"}, {}, C::UnsupportedCodec, nullptr},
		{"power off", {"--set", "stream.Power=off"}, {}, C::CameraStandBy, nullptr},
	});
}
