/*
 * Paints the about box's pictures and lays the dialog out at fixed pixel positions. The banner
 * draws the icon into itself and the constructor also shows the icon alone, so a change to the
 * icon appears in both places. ShowOver works on the finished dialog: it centres it, puts the
 * focus on OK and then enters the modal call, which a subclass can replace.
 */
#include "shell/about_box.h"

#include "shell/help_form.h"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace vantel {

namespace {

const QColor kNavy(0, 0, 128);

// The font and palette are copied, changed and set back, so whatever is not set here keeps the
// label's own values. The parent owns the label.
QLabel* NavyLabel(const QString& text, QWidget* parent, int pointSize, bool bold) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, kNavy);
    label->setPalette(p);
    return label;
}

} // namespace

// A sheet of paper with text lines and a bold V across it.
QPixmap AboutIconPixmap(int size) {
    QPixmap pm(size, size);
    // A new pixmap's contents are undefined, so it is cleared before anything is drawn; the area
    // around the sheet stays see-through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 32 by 32 grid. At size 40 the scale is 1.25, so the sheet's
    // left edge at 5 lands on pixel 6.25.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(Qt::white);
    QPainterPath sheet;
    sheet.moveTo(5, 1.5);
    sheet.lineTo(22, 1.5);
    sheet.lineTo(27, 6.5);
    sheet.lineTo(27, 30.5);
    sheet.lineTo(5, 30.5);
    sheet.closeSubpath();
    p.drawPath(sheet);
    p.setPen(QPen(QColor(150, 150, 170), 1));
    for (int y = 9; y <= 27; y += 3) {
        p.drawLine(QPointF(8, y), QPointF(24, y));
    }
    // Drawn after the sheet and its lines, so that it covers them.
    QPainterPath vee;
    vee.moveTo(7, 6);
    vee.lineTo(12, 6);
    vee.lineTo(16, 20);
    vee.lineTo(20, 6);
    vee.lineTo(25, 6);
    vee.lineTo(18.5, 26);
    vee.lineTo(13.5, 26);
    vee.closeSubpath();
    p.setPen(QPen(kNavy.darker(130), 1));
    p.setBrush(QColor(0, 90, 170));
    p.drawPath(vee);
    return pm;
}

// A blue band with the program's name, a little of its icon and a rule under the name.
QPixmap AboutBanner(int width, int height) {
    QPixmap pm(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, width, 0);
    band.setColorAt(0, QColor(0, 0, 110));
    band.setColorAt(1, QColor(40, 120, 200));
    p.fillRect(pm.rect(), band);
    // Leaves 4 pixels above and below the icon. For a banner of 266 by 48 the icon is 40, the text
    // starts at 54 with a font 30 pixels high, and the rule lies at height 39.
    const int icon = height - 8;
    p.drawPixmap(6, 4, AboutIconPixmap(icon));
    QFont f("Sans");
    f.setBold(true);
    f.setPixelSize(height * 5 / 8);
    f.setLetterSpacing(QFont::PercentageSpacing, 115);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255));
    const QRect text(icon + 14, 0, width - icon - 18, height - 6);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, "VANTEL");
    p.fillRect(QRect(icon + 14, height - 9, width - icon - 24, 2), QColor(255, 200, 60));
    return pm;
}

TdbAboutBox::TdbAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("dbAboutBox");
    setWindowTitle("About");
    setFixedSize(314, 200);

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(14, 8, 286, 153);

    auto* banner = new QLabel(panel);
    banner->setObjectName("Banner");
    banner->setGeometry(10, 6, 266, 48);
    banner->setScaledContents(true);
    banner->setPixmap(AboutBanner(266, 48));

    auto* icon = new QLabel(panel);
    icon->setObjectName("ProgramIcon");
    icon->setGeometry(14, 64, 32, 32);
    icon->setPixmap(AboutIconPixmap(32));

    auto* title = NavyLabel("Vantel Text Editor", panel, 14, true);
    title->setObjectName("ProductName");
    title->setGeometry(52, 58, 226, 26);
    title->setAlignment(Qt::AlignCenter);

    auto* version = NavyLabel(QString("Version %1 for Linux").arg(VANTEL_VERSION), panel, 9, false);
    version->setObjectName("Version");
    version->setGeometry(52, 84, 226, 18);
    version->setAlignment(Qt::AlignCenter);

    const char* lines[] = {
        "Written in C++ with Qt by the Vantel authors.",
        "Free to use, copy and pass on.",
        "Copyright (c) the Vantel authors.",
    };
    // The lines start at 106, 120 and 134, and the last ends at 148 inside a panel 153 high. A
    // fourth would end at 162 and be cut off.
    int y = 106;
    for (const char* line : lines) {
        auto* label = new QLabel(line, panel);
        QFont f = label->font();
        f.setPointSize(7);
        label->setFont(f);
        label->setGeometry(8, y, 270, 14);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        y += 14;
    }

    FOKButton = new QPushButton("&Ok", this);
    FOKButton->setObjectName("OKButton");
    // Centred by whole-number division: (314 - 77) / 2 gives 118.
    FOKButton->setGeometry((314 - 77) / 2, 167, 77, 27);
    FOKButton->setDefault(true);
    FOKButton->setFocus();
    connect(FOKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TdbAboutBox::ShowOver(const QWidget& mainWindow) {
    CentreOver(*this, mainWindow);
    FOKButton->setFocus();
    RunModal();
}

} // namespace vantel
