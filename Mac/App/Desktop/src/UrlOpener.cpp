/*
 * Opens an address through the first of three routes: an installed handler held in a
 * function-local static, then a file named by the KEL_TEST_URL_LOG override, then
 * QDesktopServices. If the log cannot be opened, the address is dropped without notice.
 */
#include "parvolo/desktop/UrlOpener.h"

#include <kel/platform/Paths.h>

#include <QDesktopServices>
#include <QFile>

namespace parvolo::desktop {

namespace {

UrlHandler &installedHandler()
{
	static UrlHandler handler;
	return handler;
}

} // namespace

void openUrl(const QUrl &url)
{
	if (const UrlHandler &handler = installedHandler()) {
		handler(url);
		return;
	}
	if (auto path = kel::platform::testOverride("KEL_TEST_URL_LOG")) {
		QFile log(QString::fromStdString(*path));
		if (log.open(QIODevice::Append))
			log.write(url.toString().toUtf8() + '\n');
		return;
	}
	QDesktopServices::openUrl(url);
}

void setUrlHandler(UrlHandler handler)
{
	installedHandler() = std::move(handler);
}

} // namespace parvolo::desktop
