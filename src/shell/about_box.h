#pragma once

#include <QDialog>
#include <QPixmap>

class QPushButton;

namespace vantel {

// The about box's icon and banner, drawn here so that no picture file is needed.
QPixmap AboutIconPixmap(int size);
QPixmap AboutBanner(int width, int height);

class TdbAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TdbAboutBox(QWidget* parent = nullptr);

    // About1Click: centre over the main window and show modally; OK closes.
    void ShowOver(const QWidget& mainWindow);

    QPushButton* OKButton() const { return FOKButton; }

protected:
    // The one modal call, so that tests can run the box without blocking.
    virtual int RunModal() { return exec(); }

private:
    QPushButton* FOKButton = nullptr;
};

} // namespace vantel
