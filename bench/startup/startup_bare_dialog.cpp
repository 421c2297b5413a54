#include "first_paint_probe.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>

#include <string>

// The floor of the start-up measurement: an empty Qt dialog of the given size, started and
// shown modally the way isoberg shows its window, with the same application set-up (Qt's
// diagnostics dropped, the same names), so that only the window differs. With "text" it also
// shows one line of text, which brings in the font stack (fontconfig, FreeType, HarfBuzz) that
// any dialog with words needs and an empty one never loads.
//   startup_bare_dialog <width> <height> [text]
int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        return 2;
    }
    const int width = std::stoi(argv[1]);
    const int height = std::stoi(argv[2]);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int qtArgumentCount = 1;
    char* qtArguments[] = {argv[0], nullptr};
    QApplication application(qtArgumentCount, qtArguments);
    FirstPaintProbe probe;
    application.installEventFilter(&probe);
    QApplication::setApplicationName(QStringLiteral("isoberg"));
    QApplication::setDesktopFileName(QStringLiteral("isoberg"));
    QDialog dialog;
    dialog.setFixedSize(width, height);
    if (argc == 4) {
        auto* label = new QLabel(QStringLiteral("Isothermal EoS calculator"), &dialog);
        label->move(width / 4, height / 2);
    }
    return dialog.exec();
}
