#include "first_paint_probe.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>

#include <qcustomplot.h>

// The floor of the fit window's start-up: a main window of its shape and size made of Qt's and
// QCustomPlot's parts alone, with nothing of the fit window's own (no icons, no model controls,
// no fit): its menus, a tool bar, the table with its columns beside the three plots in their
// splitters, the two docks and the status bar, with the same application set-up.
int main(int argc, char** argv) {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication application(argc, argv);
    FirstPaintProbe probe;
    application.installEventFilter(&probe);
    QApplication::setApplicationName(QStringLiteral("isoberg-fit-gui"));
    QApplication::setDesktopFileName(QStringLiteral("isoberg-fit-gui"));

    QMainWindow window;
    for (const QString& title : {QStringLiteral("&File"), QStringLiteral("&Edit"),
                                 QStringLiteral("&View"), QStringLiteral("&Help")}) {
        QMenu* menu = window.menuBar()->addMenu(title);
        for (int i = 0; i < 6; ++i) {
            menu->addAction(QStringLiteral("Item %1").arg(i));
        }
    }
    QToolBar* tools = window.addToolBar(QStringLiteral("Main"));
    for (int i = 0; i < 7; ++i) {
        tools->addAction(QStringLiteral("Tool %1").arg(i));
    }

    constexpr int columns = 12;
    auto* model = new QStandardItemModel(0, columns, &window);
    for (int c = 0; c < columns; ++c) {
        model->setHeaderData(c, Qt::Horizontal, QStringLiteral("col %1").arg(c));
    }
    auto* table = new QTableView;
    table->setModel(model);
    const auto plot = [] {
        auto* made = new QCustomPlot;
        made->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
        made->xAxis->setLabel(QStringLiteral("V"));
        made->yAxis->setLabel(QStringLiteral("P"));
        return made;
    };
    auto* plots = new QSplitter(Qt::Vertical);
    plots->addWidget(plot());
    auto* lower = new QSplitter(Qt::Horizontal);
    lower->addWidget(plot());
    lower->addWidget(plot());
    plots->addWidget(lower);
    auto* central = new QSplitter(Qt::Horizontal);
    central->addWidget(table);
    central->addWidget(plots);
    window.setCentralWidget(central);

    auto* modelDock = new QDockWidget(QStringLiteral("Model"));
    modelDock->setWidget(new QLabel(QStringLiteral("Form")));
    window.addDockWidget(Qt::LeftDockWidgetArea, modelDock);
    auto* resultsDock = new QDockWidget(QStringLiteral("Results"));
    resultsDock->setWidget(new QLabel(QStringLiteral("No data.")));
    window.addDockWidget(Qt::LeftDockWidgetArea, resultsDock);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
