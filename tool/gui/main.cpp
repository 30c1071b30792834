#include "tool/gui/Main.h"
#include "tool/gui/Icons.h"
#include "tool/pages/PageFactory.h"
#include "tool/shell/LogFile.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tillora"));
    QApplication::setWindowIcon(tillora::AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("tillora"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Programs an ECR through its server."));
    parser.addHelpOption();
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
                                            QStringLiteral("Use FILE as the settings file."),
                                            QStringLiteral("FILE"));
    parser.addOption(settingsOption);
    parser.process(app);

    const QString settingsPath = tillora::SettingsFilePath(parser.value(settingsOption));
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
