#include "calculator/calculator.h"
#include "dialog/qt/qt_dialog_window.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view helpText =
    R"(Usage: isoberg [OPTION]
Calculator for the isothermal equation of state of a solid.

With no option, isoberg opens its window: type a pressure, a volume, V/V0, a
finite strain f or a normalised pressure F and every other box follows, with
the bulk modulus K and its pressure derivative K', for the Murnaghan,
Birch-Murnaghan, Vinet and natural-strain equations of state at 2nd, 3rd and
4th order. The window needs a display; isoberg-table gives the same numbers on
the command line.

Options:
  -h, --help     print this help and exit
      --version  print the version and exit

Exit status:
  0  the window was closed, or the help or version was printed
  1  no display could be opened, or standard output could not be written
  2  an unknown option or an argument was given
)";

// True while Qt opens the window system: a fatal message then means there is no display.
bool openingDisplay = false;

// Writes text to standard output; false when it could not be written (a closed pipe, a full disk).
bool printed(std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

// What the command line asks for before any window opens: nothing (open the window), or the
// exit status of a run that printed the help or the version, or refused an argument. Qt's own
// options are refused too, so nothing on the command line changes what the window does.
std::optional<int> commandLineOutcome(int argc, char** argv) {
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else {
            std::fprintf(stderr, "isoberg: %s '%s' (see isoberg --help)\n",
                         argument.starts_with('-') ? "unknown option" : "unexpected argument",
                         argv[i]);
            return 2;
        }
    }
    if (!help && !version) {
        return std::nullopt;
    }
    if (!printed(help ? helpText : "isoberg " ISOBERG_VERSION "\n")) {
        std::fputs("isoberg: cannot write to standard output\n", stderr);
        return 1;
    }
    return 0;
}

} // namespace

// The desktop calculator. Besides --help and --version it takes no arguments: Qt is given only
// the program's name.
int main(int argc, char** argv) {
    if (const std::optional<int> status = commandLineOutcome(argc, argv)) {
        return *status;
    }
    // Nothing is logged: Qt's own diagnostics (a missing session directory, a font fallback)
    // are dropped. Only a failure that stops the program is told on standard error, in one line
    // when there is no display to show the window on.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtFatalMsg) {
            return;
        }
        if (openingDisplay) {
            std::fputs("isoberg: cannot open a window: no display could be opened (is DISPLAY or "
                       "WAYLAND_DISPLAY set?)\n",
                       stderr);
            std::_Exit(1);
        }
        std::fprintf(stderr, "isoberg: %s\n", qPrintable(message));
    });
    int qtArgumentCount = 1;
    char* qtArguments[] = {argv[0], nullptr};
    openingDisplay = true;
    QApplication application(qtArgumentCount, qtArguments);
    openingDisplay = false;
    QApplication::setApplicationName(QStringLiteral("isoberg"));
    QApplication::setDesktopFileName(QStringLiteral("isoberg"));
    isoberg::setDialogWindowFactory(isoberg::qtDialogWindowFactory());
    return isoberg::runCalculator();
}
