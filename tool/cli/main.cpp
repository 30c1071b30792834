#include "tool/cli/CliApp.h"

#include <QGuiApplication>

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // A printed report needs fonts, hence a GUI application; it never opens a
    // window, so it needs no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return tillora::RunCli(argc, argv,
                           {std::cout, std::cerr, isatty(STDERR_FILENO) != 0,
                            QCoreApplication::applicationFilePath().toStdString(),
                            isatty(STDOUT_FILENO) != 0});
}
