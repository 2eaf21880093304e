/*
 * Shows an alert and reports whether it was accepted, trying three routes in order: an installed
 * handler answers it, else a log file named by the KEL_TEST_ALERT_LOG override records it, else a
 * modal message box asks the user. The handler lives in a function-local static, so every caller
 * shares it until setAlertHandler replaces it; an empty handler converts to false and falls
 * through to the later routes.
 */
#include "parvolo/desktop/Alert.h"

#include <kel/platform/Paths.h>

#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace parvolo::desktop {

namespace {

AlertHandler &installedHandler()
{
	static AlertHandler handler;
	return handler;
}

// Any style other than informational and critical shows the warning icon, as style 0 does in the
// tests.
QMessageBox::Icon iconFor(int style)
{
	switch (style) {
	case AlertStyleInformational:
		return QMessageBox::Information;
	case AlertStyleCritical:
		return QMessageBox::Critical;
	default:
		return QMessageBox::Warning;
	}
}

bool answerFromTestLog(const std::string &path, const AlertRequest &request)
{
	QFile log(QString::fromStdString(path));
	if (log.open(QIODevice::Append)) {
		// Appends one line per alert: the style number, a tab, then the message.
		log.write(QString::number(request.style).toUtf8() + '\t' + request.message.toUtf8() + '\n');
		log.close();
	}
	// The answer is true unless the KEL_TEST_ALERT_ANSWER override is exactly "cancel", so an
	// unset override accepts.
	auto answer = kel::platform::testOverride("KEL_TEST_ALERT_ANSWER");
	return !(answer && *answer == "cancel");
}

bool showMessageBox(QWidget *parent, const AlertRequest &request)
{
	QMessageBox box(parent);
	box.setWindowModality(Qt::ApplicationModal);
	box.setIcon(iconFor(request.style));
	box.setText(request.message);
	QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
	QPushButton *cancel = nullptr;
	if (request.buttons == AlertButtons::OkCancel)
		cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
	box.setDefaultButton(ok);
	// With a Cancel button, Escape presses Cancel and answers false; with OK alone, Escape presses
	// OK and answers true.
	box.setEscapeButton(cancel ? cancel : ok);
	box.exec();
	return box.clickedButton() == ok;
}

} // namespace

bool showAlert(QWidget *parent, const QString &message, int style, AlertButtons buttons)
{
	const AlertRequest request{ message, style, buttons };
	if (const AlertHandler &handler = installedHandler())
		return handler(request);
	if (auto path = kel::platform::testOverride("KEL_TEST_ALERT_LOG"))
		return answerFromTestLog(*path, request);
	return showMessageBox(parent, request);
}

void setAlertHandler(AlertHandler handler)
{
	installedHandler() = std::move(handler);
}

} // namespace parvolo::desktop
