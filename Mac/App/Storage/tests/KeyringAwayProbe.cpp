// Runs inside a session bus of its own (started by the test): stores a
// camera, takes the keyring away for a moment, stores again, and checks that
// the camera file and its cameras survive. Exits 0 when everything held.
#include "KeyringDaemon.h"
#include "StorageTestSupport.h"

#include <parvolo/storage/Document.h>

#include <QFileInfo>

#include <cstdio>

namespace {

int failures = 0;

void check(bool condition, const char *what)
{
	if (!condition) {
		std::fprintf(stderr, "probe: %s\n", what);
		++failures;
	}
}

CameraDataPtr camera(const QString &name)
{
	CameraDataSt value = CameraDataSt::init(3);
	value.CameraName = name;
	value.IPAddress = QStringLiteral("10.0.0.3");
	value.Pasword = QStringLiteral("pw");
	return std::make_shared<CameraData>(value);
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: %s PASSWORD-FILE\n", argv[0]);
		return 2;
	}
	std::optional<QString> path;
	QByteArray stored;
	{
		KeyringDaemon daemon(argv[1]);
		if (!daemon.running())
			return 1;
		Document document;
		path = document.mydatapath();
		document.saveData(2, *camera(QStringLiteral("kept")));
		stored = readFile(*path);
		check(!stored.isEmpty(), "no camera file was written");
		check(daemon.stop(), "the keyring daemon does not end");

		// The keyring is away: the file cannot be read, and must not be
		// replaced by one that has lost the other cameras.
		document.saveData(0, *camera(QStringLiteral("while away")));
		check(readFile(*path) == stored, "the camera file changed while the keyring was away");
		check(!QFileInfo::exists(*path + QStringLiteral(".unreadable-1")),
		      "a readable file was put aside while the keyring was away");
	}

	// Back again: the cameras are all there.
	KeyringDaemon daemon(argv[1]);
	if (!daemon.running())
		return 1;
	Document document;
	document.makeWindowControllers(nullptr);
	check(document.Data_1().size() == 5 && document.Data_1()[2]->CameraName() == QStringLiteral("kept"),
	      "the stored camera is lost");
	return failures == 0 ? 0 : 1;
}
