/*
 * Starts the GUI program. A request for help or the version is answered through a QCoreApplication
 * before any display is needed; otherwise a QApplication is named and given its icon, the settings
 * file is taken from --settings, the log file is opened at the path derived from it, and the main
 * window runs the event loop. The window ends before the log is closed.
 */
#include "tool/gui/Main.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/gui/Icons.h"
#include "tool/shell/FileVersion.h"
#include "tool/shell/LogFile.h"

#include <QApplication>
#include <QCommandLineParser>

#include <algorithm>
#include <cstring>

namespace {

// The settings file the command line names; --help and --version print and
// end the program here.
QString ParseCommandLine(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Programs an ECR through its server."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
                                            QStringLiteral("Use FILE as the settings file."),
                                            QStringLiteral("FILE"));
    parser.addOption(settingsOption);
    parser.process(app);
    // Without --settings the value is an empty string.
    return parser.value(settingsOption);
}

// Questions about the program itself are answered without a display.
bool OnlyAsksAboutTheProgram(int argc, char** argv) {
    // argv is searched by hand because the parser needs an application object, and a QApplication
    // needs a display.
    return std::any_of(argv + 1, argv + argc, [](const char* arg) {
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(arg, option) == 0)
                return true;
        return false;
    });
}

void NameTheProgram() {
    QCoreApplication::setApplicationName(QStringLiteral("Tillora"));
    QCoreApplication::setApplicationVersion(
        QString::fromStdString(tillora::GetFileVersionText()).mid(1));
}

} // namespace

int main(int argc, char* argv[]) {
    if (OnlyAsksAboutTheProgram(argc, argv)) {
        QCoreApplication app(argc, argv);
        NameTheProgram();
        // For these options process prints and ends the program, so control does not come back
        // here.
        ParseCommandLine(app);
    }
    QApplication app(argc, argv);
    NameTheProgram();
    QApplication::setWindowIcon(tillora::AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("tillora"));
    const QString settingsPath = tillora::SettingsFilePath(ParseCommandLine(app));
    tillora::OpenLogFile(tillora::LogFilePath(settingsPath));
    int result = 0;
    {
        tillora::TfmMain window(settingsPath, &tillora::CreatePage);
        window.show();
        result = QApplication::exec();
    }
    tillora::CloseLogFile();
    return result;
}
