// cgi-probe: asks one camera through CgiClient and prints the outcome.
//
//   cgi-probe [--status] --address A [--port 80] [--user U] [--password P |
//             --password-stdin] [--codec 1] [--rtsp-port 554] [--manual]
//
// Without --status it runs a registration inquiry (with the RTSP check).
// Prints the result code, its case name, its short and long texts and the
// camera record (password masked). The exit status is the code's value.

#include <parvolo/camera/CgiClient.h>
#include <parvolo/model/CameraContainer.h>

#include <QCoreApplication>
#include <QStringDecoder>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace {

int usage(const QString &message)
{
	QTextStream(stderr) << "cgi-probe: " << message << "\n"
			    << "usage: cgi-probe [--status] --address A [--port 80] [--user U]\n"
			    << "                 [--password P | --password-stdin] [--codec 1]\n"
			    << "                 [--rtsp-port 554] [--manual]\n";
	return 64;
}

// The password line as typed: bytes that are not UTF-8 give nothing, since
// replacing them would send the camera another password than the one given.
std::optional<QString> passwordFromUtf8(const std::string &line)
{
	QStringDecoder decoder(QStringDecoder::Utf8,
			       QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
	QString text = decoder.decode(QByteArrayView(line.data(), qsizetype(line.size())));
	if (decoder.hasError())
		return std::nullopt;
	return text;
}

} // namespace

int main(int argc, char **argv)
{
	QCoreApplication app(argc, argv);
	QStringList args = app.arguments().mid(1);

	bool status = false;
	CameraDataSt value = CameraDataSt::init(1);
	while (!args.isEmpty()) {
		const QString option = args.takeFirst();
		if (option == "--status") {
			status = true;
			continue;
		}
		if (option == "--manual") {
			value.IsManual = true;
			continue;
		}
		if (option == "--password-stdin") {
			std::string line;
			std::getline(std::cin, line);
			const std::optional<QString> password = passwordFromUtf8(line);
			if (!password)
				return usage("the password on standard input is not UTF-8 text");
			value.Pasword = *password;
			continue;
		}
		if (args.isEmpty())
			return usage("missing value for " + option);
		const QString text = args.takeFirst();
		if (option == "--address")
			value.IPAddress = text;
		else if (option == "--port")
			value.HTTPPort = text;
		else if (option == "--user")
			value.User = text;
		else if (option == "--password")
			value.Pasword = text;
		else if (option == "--rtsp-port")
			value.RTSPPort = text;
		else if (option == "--codec") {
			bool ok = false;
			value.CodecNo = text.toLongLong(&ok);
			if (!ok)
				return usage("--codec needs a number");
		} else
			return usage("unknown option " + option);
	}
	if (value.IPAddress.isEmpty())
		return usage("--address is required");

	auto record = std::make_shared<CameraData>(value);
	CgiClient client(record->User(), record->Pasword());
	QFuture<CameraResult> inquiry =
		status ? client.InquireStatus(record) : client.InquireForRegistration(record);

	int exitCode = 0;
	inquiry.then(&app, [&](const CameraResult &result) {
		QTextStream out(stdout);
		out << "code: " << int(result.code) << " " << CaseName(result.code) << "\n"
		    << "short: " << GetErrorMessage(result.code, false) << "\n"
		    << "long: " << GetErrorMessage(result.code, true).replace("\n", "\\n") << "\n"
		    << "record: " << DescribeCameraDataSt(result.record->data()) << "\n";
		out.flush();
		exitCode = int(result.code);
		// Queued: an inquiry that failed before sending anything is done
		// before the event loop runs, and a quit now would be lost.
		QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
	});
	app.exec();
	return exitCode;
}
