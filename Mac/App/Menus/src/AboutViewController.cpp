#include "parvolo/menus/AboutViewController.h"

#include <parvolo/controls/CustomButton.h>
#include <parvolo/controls/CustomLabel.h>
#include <parvolo/controls/Theme.h>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The application's mark: a camera lens on a blue tile.
class AppMark : public QWidget {
public:
	explicit AppMark(QWidget *parent)
		: QWidget(parent)
	{
		// With the 4-pixel inset below, the tile is 80×80 inside the 88×88 widget.
		setFixedSize(88, 88);
	}

protected:
	void paintEvent(QPaintEvent *) override
	{
		QPainter painter(this);
		painter.setRenderHint(QPainter::Antialiasing, true);
		const QRectF tile = QRectF(rect()).adjusted(4, 4, -4, -4);
		// The gradient runs top to bottom, lighter blue above darker blue.
		QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
		fill.setColorAt(0.0, ColorFrom255(20, 112, 232, 255));
		fill.setColorAt(1.0, ColorFrom255(0, 73, 178, 255));
		painter.setPen(Qt::NoPen);
		painter.setBrush(fill);
		painter.drawRoundedRect(tile, 18, 18);

		// Three concentric discs (radii 25, 19 and 12) form the lens, with a small translucent
		// highlight up and left of centre.
		const QPointF centre = tile.center();
		painter.setBrush(Theme::Grey(34));
		painter.drawEllipse(centre, 25, 25);
		painter.setBrush(Theme::Grey(230));
		painter.drawEllipse(centre, 19, 19);
		painter.setBrush(ColorFrom255(0, 45, 89, 255));
		painter.drawEllipse(centre, 12, 12);
		painter.setBrush(QColor(255, 255, 255, 200));
		painter.drawEllipse(centre + QPointF(-4, -4), 3.5, 3.5);
	}
};

} // namespace

AboutViewController::AboutViewController(QWidget *parent)
	: QDialog(parent)
{
	setWindowTitle(tr("About Parvolo"));
	setModal(true);
	setPalette(Theme::DarkPalette());
	setAutoFillBackground(true);

	auto *name = new CustomAccentLabel(QStringLiteral("Parvolo"), this);
	QFont big = name->font();
	big.setPixelSize(24);
	big.setBold(true);
	name->setFont(big);

	// PARVOLO_VERSION must expand to a string literal for QStringLiteral to accept it.
	auto *version = new CustomLabel(tr("Version %1").arg(QStringLiteral(PARVOLO_VERSION)), this);
	auto *what = new CustomLabel(
		tr("Network cameras as webcams and as a microphone on this computer."), this);
	what->setWordWrap(true);
	auto *rights = new CustomLabel(tr("© Zemi. All rights reserved."), this);
	QFont small = rights->font();
	small.setPixelSize(11);
	rights->setFont(small);

	OkButton = new CustomButton_Default(tr("OK"), this);
	// The clicked signal is routed through OkClick, which closes the dialog with Accepted.
	connect(OkButton, &QAbstractButton::clicked, this, &AboutViewController::OkClick);

	auto *texts = new QVBoxLayout;
	texts->setSpacing(6);
	texts->addWidget(name);
	texts->addWidget(version);
	texts->addSpacing(6);
	texts->addWidget(what);
	texts->addWidget(rights);
	texts->addStretch(1);

	auto *top = new QHBoxLayout;
	top->setSpacing(20);
	top->addWidget(new AppMark(this), 0, Qt::AlignTop);
	top->addLayout(texts, 1);

	auto *buttons = new QHBoxLayout;
	buttons->addStretch(1);
	buttons->addWidget(OkButton);

	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(24, 24, 24, 20);
	layout->setSpacing(18);
	layout->addLayout(top);
	layout->addLayout(buttons);
	// A fixed size keeps the layout from resizing the dialog, and the user cannot resize it
	// either.
	setFixedSize(440, 210);
}

QAbstractButton *AboutViewController::okButton() const
{
	return OkButton;
}

void AboutViewController::OkClick()
{
	// Ends exec() with QDialog::Accepted and hides the dialog.
	accept();
}
