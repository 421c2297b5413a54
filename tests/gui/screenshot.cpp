#include "calculator/calculator.h"
#include "dialog/qt/qt_dialog_window.h"
#include "resources/resource_ids.h"

#include "support/framed_window.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

// Renders the calculator window at its first display into a PNG file, for the README:
//   isoberg-screenshot <file.png>
// The offscreen platform needs no display but draws no window frame, so the picture gets a
// title bar drawn by the widget style, as it draws one for a window inside a window.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: isoberg-screenshot <file.png>\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);

    isoberg::DialogRecord dialog;
    isoberg::CalculatorState state;
    if (!isoberg::loadDialog(isoberg::IDD_CALCULATOR, dialog)) {
        return 1;
    }
    isoberg::prepareCalculator(dialog, state);
    isoberg::setDialogWindowFactory(isoberg::qtDialogWindowFactory());

    bool saved = false;
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr) {
            return;
        }
        saved = isoberg::test::framedWindowPicture(*window).save(path, "PNG");
        const auto exitName = QString::fromStdString(isoberg::controlObjectName(isoberg::ID_EXIT));
        window->findChild<QPushButton*>(exitName)->click();
    });
    isoberg::runDialogModal(dialog);
    isoberg::releaseDialog(dialog);
    return saved ? 0 : 1;
}
