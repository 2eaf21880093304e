#include "FamilyTestSupport.h"

#include <parvolo/camera/Corvik_Daskel.h>

#include <tobrix_logger/TobrixLogger.h>

#include <QFile>

namespace {

const Profile kCorvik = {"corvik", "admin", "Corvik:pw"};
// The family gets the client as shared_ptr<const HTTPClient>; the support code makes a new client
// for each case, so no session state carries from one case to the next.
const MakeFamily kMake = [](auto client) { return std::make_shared<Corvik_Daskel>(client); };

// The event log lines this family wrote during fn.
QStringList familyLogLines(const std::function<void()> &fn)
{
	// Logging is pointed at a file in a folder from makeTestFolder only while fn runs, then
	// re-initialised with no path, so only what fn caused is read back below.
	const QString path = makeTestFolder("corviklog") + "/KELApp.log";
	TobrixLogger_Init(0, path.toUtf8().constData());
	fn();
	TobrixLogger_Init(2, nullptr);
	QFile file(path);
	file.open(QIODevice::ReadOnly);
	QStringList lines;
	// Only this family's lines are kept, and each is cut to the text after the first "[line:", so
	// an entry starts with the source line number: "...[line:34]\t[file:Corvik_Daskel]\t..."
	// becomes "34]\t[file:Corvik_Daskel]\t...".
	for (const QString &line : QString::fromUtf8(file.readAll()).split('\n'))
		if (line.contains("[file:Corvik_Daskel]"))
			lines << line.section(QString("[line:"), 1);
	return lines;
}

} // namespace

// Both lists are sorted before comparing, so their order here does not matter; the camera holds
// its answers until as many requests as listed have arrived.
TEST(Corvik_Daskel, AsksItsGroupsAtOnce)
{
	// A refresh leaves the RTSP configuration out.
	expectFetches(kCorvik, kMake, {"system", "stream", "codecconfig", "sysinfo", "rtspconfig"},
		      {"system", "stream", "codecconfig", "sysinfo"});
}

TEST(Corvik_Daskel, RegistrationCodes)
{
	using C = CGI_ERRCODE;
	// All cases share one camera and start from recordFor's values. A missing NetworkCameraName
	// leaves "before" and still connects. A port carrying a host is rejected and leaves "1111".
	// With stream mode off and a bad codec the code is RTSPDisabled, so stream mode is checked
	// first. A missing Power field is not an error.
	runFamilyCases(kCorvik, kMake, Operation::Set, {
		{"every group answers", {}, {}, C::Connected, [](const CameraData &r) {
			// These replace recordFor's starting values, so the camera's default answers were
			// written into the record.
			EXPECT_EQ(r.ModelName(), "QTR-H16");
			EXPECT_EQ(r.CameraName(), "Corvik Yard");
			EXPECT_EQ(r.RTSPPort(), "554");
			EXPECT_EQ(r.SizeFramerate(), "1920×1080/59.94");
			EXPECT_EQ(r.Audio(), "Off");
		}},
		{"only CameraName", {"--unset", "sysinfo.NetworkCameraName"}, {}, C::Connected,
		 [](const CameraData &r) { EXPECT_EQ(r.CameraName(), "before"); }},
		{"third stream becomes the first", {"--set", "codecconfig.ImageCodec3=mjpeg"},
		 [](CameraData &r) { r.setCodecNo(3); }, C::Connected,
		 [](const CameraData &r) { EXPECT_EQ(r.CodecNo(), 1); }},
		{"no group answers", {"--mode", "all=close"}, {}, C::UnknownCamera, nullptr},
		{"no port", {"--unset", "rtspconfig.RTSPPort"}, {}, C::RTSPEmpty,
		 [](const CameraData &r) { EXPECT_EQ(r.ModelName(), "QTR-H16"); }},
		{"port that names another host", {"--set", "rtspconfig.RTSPPort=554@evil.example"}, {},
		 C::RTSPEmpty, [](const CameraData &r) { EXPECT_EQ(r.RTSPPort(), "1111"); }},
		{"stream mode wins over codec", {"--set", "stream.StreamMode=off", "--set", "codecconfig.ImageCodec1=x"},
		 {}, C::RTSPDisabled, nullptr},
		{"codec", {"--set", "codecconfig.ImageCodec1=h265"}, {}, C::UnsupportedCodec, nullptr},
		{"power off", {"--set", "system.Power=off"}, {}, C::CameraStandBy, nullptr},
		{"power not reported", {"--unset", "system.Power"}, {}, C::Connected, nullptr},
	});
}

TEST(Corvik_Daskel, StatusCodes)
{
	using C = CGI_ERRCODE;
	// Unlike registration, a refresh with no RTSP port, or with every group closed, still reports
	// Connected; in the closed case SizeFramerate goes from "old" to empty.
	runFamilyCases(kCorvik, kMake, Operation::Pool, {
		{"every group answers", {"--unset", "rtspconfig.RTSPPort"}, {}, C::Connected,
		 [](const CameraData &r) { EXPECT_EQ(r.CameraName(), "Corvik Yard"); }},
		{"no group answers", {"--mode", "all=close"}, {}, C::Connected,
		 [](const CameraData &r) { EXPECT_EQ(r.SizeFramerate(), ""); }},
		{"stream mode", {"--set", "stream.StreamMode=off"}, {}, C::RTSPDisabled, nullptr},
		{"codec", {"--set", "codecconfig.ImageCodec1=h265"}, {}, C::UnsupportedCodec, nullptr},
		{"power off", {"--set", "system.Power=off"}, {}, C::CameraStandBy, nullptr},
	});
}

TEST(Corvik_Daskel, RegistrationLogLines)
{
	// The tag fields between the line number and the message; each expected entry is line number,
	// this text, then the message.
	const QString function = "]\t[file:Corvik_Daskel]\t[func:run_set(_:)]\t";
	auto lines = familyLogLines([] {
		runFamilyCases(kCorvik, kMake, Operation::Set, {{"auto", {}, {}, CGI_ERRCODE::Connected, nullptr}});
	});
	// An automatic registration logs the model, the manual flag ("0"), "RTSP Auto" and the port.
	EXPECT_EQ(lines, (QStringList{"34" + function + "ModelName: QTR-H16", "36" + function + "0",
				      "38" + function + "RTSP Auto", "42" + function + "554"}));

	lines = familyLogLines([] {
		runFamilyCases(kCorvik, kMake, Operation::Set,
			       {{"manual", {}, [](CameraData &r) { r.setIsManual(1); }, CGI_ERRCODE::Connected, nullptr}});
	});
	// With setIsManual(1) the flag logs as "1" and the RTSP lines are not written.
	EXPECT_EQ(lines, (QStringList{"34" + function + "ModelName: QTR-H16", "36" + function + "1"}));

	lines = familyLogLines([] {
		runFamilyCases(kCorvik, kMake, Operation::Pool, {{"refresh", {}, {}, CGI_ERRCODE::Connected, nullptr}});
	});
	// A refresh writes nothing under this family's file tag.
	EXPECT_TRUE(lines.isEmpty());
}
