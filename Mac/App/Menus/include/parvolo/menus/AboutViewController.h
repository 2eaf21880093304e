#pragma once

#include <QDialog>

class CustomButton_Default;
class QAbstractButton;

// The about box: the application's mark, name, version and a line on what
// it does, with an OK button that closes it. Made anew for every showing.
class AboutViewController : public QDialog {
	Q_OBJECT
public:
	explicit AboutViewController(QWidget *parent = nullptr);

	QAbstractButton *okButton() const;

public Q_SLOTS:
	void OkClick();

private:
	CustomButton_Default *OkButton = nullptr;
};
