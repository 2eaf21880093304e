#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace parvolo::desktop {

// The platform's alert styles, by number.
enum AlertStyle : int {
	AlertStyleWarning = 0,
	AlertStyleInformational = 1,
	AlertStyleCritical = 2,
};

enum class AlertButtons {
	Ok,		// one button "OK"
	OkCancel,	// "OK" first (the answer yes), then "Cancel"
};

struct AlertRequest {
	QString message;
	int style = AlertStyleWarning;
	AlertButtons buttons = AlertButtons::Ok;
};

// Answers an alert instead of the user: true for "OK", false for "Cancel".
using AlertHandler = std::function<bool(const AlertRequest &)>;

// Shows a modal alert and waits for the answer: true when "OK" ended it.
// By default this is a modal message box. A handler set with
// setAlertHandler() answers instead; in test builds the environment
// variable KEL_TEST_ALERT_LOG names a file to which every alert is appended
// as "<style>\t<message>" (answered with "OK", or "Cancel" when
// KEL_TEST_ALERT_ANSWER is "cancel"), so tests can watch another process.
bool showAlert(QWidget *parent, const QString &message, int style,
	       AlertButtons buttons = AlertButtons::Ok);

// Replaces the way alerts are answered; an empty handler restores the
// message box. Main thread only.
void setAlertHandler(AlertHandler handler);

} // namespace parvolo::desktop
