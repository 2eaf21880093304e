#pragma once

#include <QLabel>

// A label in the dark look's plain text colour (grey 173).
class CustomLabel : public QLabel {
	Q_OBJECT
public:
	explicit CustomLabel(const QString &text = {}, QWidget *parent = nullptr);
	explicit CustomLabel(QWidget *parent);
};

// A brighter label (grey 230) that fades to the faint grey while disabled,
// such as the manual-entry label of the form.
class CustomAccentLabel : public QLabel {
	Q_OBJECT
public:
	explicit CustomAccentLabel(const QString &text = {}, QWidget *parent = nullptr);
	explicit CustomAccentLabel(QWidget *parent);
};
