#include "tool/cli/CliApp.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv) {
    // A printed report needs fonts, hence a GUI application; it never opens a
    // window, so it needs no display either. Other commands stay without one.
    const bool printing = std::any_of(
        argv + 1, argv + argc, [](const char* arg) { return std::strcmp(arg, "report") == 0; });
    std::unique_ptr<QCoreApplication> app;
    if (printing) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else
        app = std::make_unique<QCoreApplication>(argc, argv);
    return tillora::RunCli(argc, argv,
                           {std::cout, std::cerr, isatty(STDERR_FILENO) != 0,
                            QCoreApplication::applicationFilePath().toStdString(),
                            isatty(STDOUT_FILENO) != 0});
}
