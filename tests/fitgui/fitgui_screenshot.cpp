#include "fit_window.h"

#include "support/framed_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

// The MgO P-V-T file with its Pt column under the gauge's own name, so that it opens with the
// gauge column filled, as a file written for the window would.
QString withPtGaugeColumn(const QString& path, const QTemporaryDir& folder) {
    QFile original(path);
    if (!original.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray text = original.readAll();
    text.replace(",a_Pt\n", ",aStd\n");
    QString copy = folder.filePath(QStringLiteral("MgO_Dewaele2000_PVT_aStd.csv"));
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
        return {};
    }
    return copy;
}

void choose(QWidget& window, const char* box, const QVariant& data) {
    auto* combo = window.findChild<QComboBox*>(QLatin1String(box));
    combo->setCurrentIndex(combo->findData(data));
}

} // namespace

// Renders the fit window with a data file open into a PNG file, for the README:
//   isoberg-fit-gui-screenshot <data file> <file.png> [--pvt]
// With --pvt the window is as a laptop's screen holds it (the screen is the platform's, sized by
// the offscreen platform's configuration file): the P-V-T data fitted with MGD, theta0 held at
// 773 K, the pressures from the Pt gauge on pt-holmes1989.
// The offscreen platform draws no window frame, so the picture gets a title bar drawn by the
// widget style, as it draws one for a window inside a window.
int main(int argc, char** argv) {
    const bool pvt = argc == 4 && std::strcmp(argv[3], "--pvt") == 0;
    if (argc != 3 && !pvt) {
        std::fputs("usage: isoberg-fit-gui-screenshot <data file> <file.png> [--pvt]\n", stderr);
        return 2;
    }
    // A fresh window: no stored size, splitters or recent files of the user.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Isoberg Fit"));
    QLocale::setDefault(QLocale::c());
    isoberg::fitgui::FitWindow window;
    if (!pvt) {
        window.resize(1360, 820);
    }
    window.show();
    QString path = QString::fromLocal8Bit(argv[1]);
    if (pvt) {
        path = withPtGaugeColumn(path, settings);
    }
    if (!window.openPath(path)) {
        return 1;
    }
    if (pvt) {
        using isoberg::ThermalKind;
        choose(window, "thermalModel", static_cast<int>(ThermalKind::MieGrueneisenDebye));
        window.findChild<QCheckBox*>(QStringLiteral("refine_theta0"))->setChecked(false);
        window.findChild<QLineEdit*>(QStringLiteral("value_theta0"))
            ->setText(QStringLiteral("773"));
        choose(window, "pressureScale", QStringLiteral("pt-holmes1989"));
    }
    QApplication::processEvents();
    window.refitNow();
    QApplication::processEvents();
    return isoberg::test::framedWindowPicture(window).save(QString::fromLocal8Bit(argv[2]), "PNG")
               ? 0
               : 1;
}
