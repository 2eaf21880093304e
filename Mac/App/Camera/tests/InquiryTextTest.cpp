// Tables of cases for the text rules of the camera inquiries.
#include <parvolo/camera/CameraType.h>
#include <parvolo/camera/CgiClient.h>
#include <parvolo/camera/CgiErrorCode.h>
#include <parvolo/camera/HTTPClient.h>
#include <parvolo/camera/QueryCommands.h>

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
	*out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

TEST(ParseInquiryResult, Table)
{
	struct Case {
		const char *what;
		QByteArray body;
		InquiryAnswers expected;
	} cases[] = {
		{"quoted value", "abcdModelName=\"QTR-MV40\"", {{"ModelName", "QTR-MV40"}}},
		{"several lines", "var A=\"1\"\r\nvar B=\"2\"\r\n", {{"A", "1"}, {"B", "2"}}},
		{"= inside a value", "var A=\"abc=def\"", {{"A", "ab"}}},
		{"pieces after the second are ignored", "var A='1'=b=c", {{"A", "1"}}},
		{"LF alone does not split", "var A=\"1\"\nvar B=\"2\"", {{"A", "1\"\nvar "}}},
		{"CR alone does not split", "var A=\"1\"\rvar B=\"2\"", {{"A", "1\"\rvar "}}},
		{"line without =", "var Nothing\r\nvar A=\"1\"", {{"A", "1"}}},
		{"empty key", "var =\"v\"", {{"", "v"}}},
		{"short value", "var A=\"\"\r\nvar B=x\r\nvar C=", {{"A", ""}, {"B", ""}, {"C", ""}}},
		{"line of four characters", "abcd\r\nab=c", {}},
		{"later key wins", "var A=\"1\"\r\nvar A=\"2\"", {{"A", "2"}}},
		{"prefix counts characters, not bytes", "éèêëK=\"v\"", {{"K", "v"}}},
		{"combining marks stay with their letter", "e\xCC\x81" "bcdK=\"v\"", {{"K", "v"}}},
		{"value ends are characters", "var K=\xC3\xA9" "ab\xC3\xA9", {{"K", "ab"}}},
		{"empty body", "", {}},
		{"invalid UTF-8", "var A=\"1\"\r\nvar B=\"\xFF\"", {}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ParseInquiryResult({}, c.body), c.expected) << c.what;

	// Merging into earlier answers; absent and broken bodies change nothing.
	const InquiryAnswers earlier = {{"A", "old"}, {"Keep", "k"}};
	EXPECT_EQ(ParseInquiryResult(earlier, QByteArray("var A=\"new\"")),
		  (InquiryAnswers{{"A", "new"}, {"Keep", "k"}}));
	EXPECT_EQ(ParseInquiryResult(earlier, std::nullopt), earlier);
	EXPECT_EQ(ParseInquiryResult(earlier, QByteArray("var A=\"\xC0\"")), earlier);
}

TEST(GetCameraType, Table)
{
	const std::pair<const char *, CAM_TYPE> cases[] = {
		{"PLV-D4000", CAM_TYPE::OMBREL},
		{"QTR-MV40", CAM_TYPE::QUADEL},
		{"QTR-MK3", CAM_TYPE::QUADEL},
		{"FAWK-TN4", CAM_TYPE::VESKA},
		{"QTR-H16", CAM_TYPE::CORVIK_DASKEL},
		{"QTR-H58", CAM_TYPE::CORVIK_DASKEL},
		{"DVN-6390", CAM_TYPE::CORVIK_DASKEL},
		{"QTR-P900", CAM_TYPE::TOLVEK},
		{"QTR", CAM_TYPE::TOLVEK},
		{"XNL-1", CAM_TYPE::TOLVEK},
		{"FAWK-X", CAM_TYPE::TOLVEK},
		{"FAWK", CAM_TYPE::UNKNOWN},
		{"qtr-mk3", CAM_TYPE::UNKNOWN},
		{"plv-d4000", CAM_TYPE::UNKNOWN},
		{"PLV-D4000 ", CAM_TYPE::UNKNOWN},
		{" QTR-P900", CAM_TYPE::UNKNOWN},
		{"DVN-6391", CAM_TYPE::UNKNOWN},
		{"", CAM_TYPE::UNKNOWN},
	};
	for (const auto &[model, type] : cases)
		EXPECT_EQ(GetCameraType(model), type) << model;
}

TEST(PercentEncode, Table)
{
	const std::pair<QString, QString> cases[] = {
		{"abcXYZ019", "abcXYZ019"},
		{"-._~", "-._~"},
		{"a b", "a%20b"},
		{"user:pw", "user%3Apw"},
		{"a/b", "a%2Fb"},
		{"p@ss#?&=%+", "p%40ss%23%3F%26%3D%25%2B"},
		{QString::fromUtf8("é"), QString::fromUtf8("é")},
		{QString::fromUtf8("日本"), QString::fromUtf8("日本")},
		{QString::fromUtf8("١٢"), QString::fromUtf8("١٢")},	      // Arabic-Indic digits
		{QString::fromUtf8("×"), "%C3%97"},				      // a symbol
		{QString::fromUtf8("😀"), "%F0%9F%98%80"},			      // outside the BMP
		{QString::fromUtf8("𝐀"), QString::fromUtf8("𝐀")},		      // a letter outside the BMP
		{"", ""},
	};
	for (const auto &[text, encoded] : cases)
		EXPECT_EQ(PercentEncode(text), encoded) << text.toStdString();

	const QString loneSurrogate = QString("a b") + QChar(0xD800);
	EXPECT_EQ(PercentEncode(loneSurrogate), loneSurrogate);
}

TEST(QueryCommands, TextsAndPaths)
{
	struct Case {
		QueryCommands group;
		const char *raw;
		const char *path;
	} cases[] = {
		{QueryCommands::system, "system", "command/inquiry.cgi"},
		{QueryCommands::camera, "camera", "command/inquiry.cgi"},
		{QueryCommands::network, "network", "command/inquiry.cgi"},
		{QueryCommands::stream, "stream", "command/inquiry.cgi"},
		{QueryCommands::streamconf, "stream-config", "analytics/inquiry.cgi"},
		{QueryCommands::streaming, "streaming", "analytics/inquiry.cgi"},
		{QueryCommands::status, "status", "analytics/inquiry.cgi"},
		{QueryCommands::allstatus, "allstatus", "analytics/inquiry.cgi"},
		{QueryCommands::baseband, "baseband", "analytics/inquiry.cgi"},
		{QueryCommands::codec_config, "codecconfig", "command/inquiry.cgi"},
		{QueryCommands::sysinfo, "sysinfo", "command/inquiry.cgi"},
		{QueryCommands::rtsp_config, "rtspconfig", "command/inquiry.cgi"},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(RawText(c.group), c.raw);
		EXPECT_EQ(InquiryPath(c.group), c.path);
		EXPECT_EQ(QueryCommandFromRawText(c.raw), c.group);
		auto url = InquiryUrl("http://10.0.0.5:80/", c.group);
		ASSERT_TRUE(url);
		EXPECT_EQ(url->toString(), QString("http://10.0.0.5:80/") + c.path + "?inqjs=" + c.raw);
	}
	EXPECT_FALSE(QueryCommandFromRawText("streamconf"));
	EXPECT_FALSE(QueryCommandFromRawText("System"));

	// Texts that do not form an address give no address at all.
	for (const char *base : {"http://10.0.0.5:http/", "http://10.0.0.5:99999/", "http://:80/",
				 "http://10.0.0 .5:80/"})
		EXPECT_FALSE(InquiryUrl(base, QueryCommands::system)) << base;
}

TEST(GetErrorMessage, ShortAndLongTexts)
{
	EXPECT_EQ(GetErrorMessage(CGI_ERRCODE::Connected, false), "Connected");
	EXPECT_EQ(GetErrorMessage(CGI_ERRCODE::Connected, true), "Connected.");
	EXPECT_EQ(GetErrorMessage(CGI_ERRCODE::CameraStandBy, false), "Camera standby");
	EXPECT_EQ(GetErrorMessage(CGI_ERRCODE::CameraStandBy, true), "Camera Standby.\nCheck camera's settings.");
	EXPECT_EQ(GetErrorMessage(CGI_ERRCODE::AuthenticationFailed, false), "Unknown error");
	EXPECT_TRUE(GetErrorMessage(CGI_ERRCODE::AuthenticationFailed, true).startsWith("Authentication failed.\n"));
	EXPECT_EQ(GetErrorMessage(CGI_ERRCODE::RTSPEmpty, false), "Unknown error");
	EXPECT_TRUE(GetErrorMessage(CGI_ERRCODE::RTSPEmpty, true).contains("\n - IP Address\n - HTTP Port\n"));
	EXPECT_EQ(GetErrorMessage(CGI_ERRCODE::OMBRForbidden, false), "Unknown error");
	EXPECT_EQ(GetErrorMessage(CGI_ERRCODE::RTSPDisabled, false), "RTSP setting disabled");
	EXPECT_EQ(GetErrorMessage(CGI_ERRCODE::NotRunning, true), "Not running.\nCheck device's settings.");
	for (CGI_ERRCODE code : {CGI_ERRCODE::UnknownError, CGI_ERRCODE::VideoOn}) {
		EXPECT_EQ(GetErrorMessage(code, false), "Unknown error");
		EXPECT_EQ(GetErrorMessage(code, true), "Unknown error");
	}
	EXPECT_EQ(CaseName(CGI_ERRCODE::UnknownCamera), "UnknownCamera");
}

TEST(MakeRTSPUrl, Table)
{
	struct Case {
		const char *user, *password;
		CAM_TYPE type;
		int64_t codec;
		const char *url;
	} cases[] = {
		{"admin", "pw", CAM_TYPE::TOLVEK, 1, "rtsp://admin:pw@10.0.0.5:554/video1"},
		{"admin", "pw", CAM_TYPE::QUADEL, 2, "rtsp://admin:pw@10.0.0.5:554/h264"},
		{"admin", "pw", CAM_TYPE::VESKA, 2, "rtsp://admin:pw@10.0.0.5:554/video2"},
		{"", "pw", CAM_TYPE::VESKA, 1, "rtsp://10.0.0.5:554/video1"},
		{"admin", "", CAM_TYPE::OMBREL, 3, "rtsp://10.0.0.5:554/video3"},
		{"a b:c", "p@s/s", CAM_TYPE::CORVIK_DASKEL, 1, "rtsp://a%20b%3Ac:p%40s%2Fs@10.0.0.5:554/video1"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(CgiClient::MakeRTSPUrl("10.0.0.5", "554", c.user, c.password, c.type, c.codec), c.url);

	EXPECT_EQ(CgiClient::MaskedRTSPUrl("rtsp://a%20b:p%40s@10.0.0.5:554/video1"),
		  "rtsp://a%20b:********@10.0.0.5:554/video1");
	EXPECT_EQ(CgiClient::MaskedRTSPUrl("rtsp://10.0.0.5:554/video1"), "rtsp://10.0.0.5:554/video1");
}
