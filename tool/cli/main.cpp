#include "tool/cli/CliApp.h"

#include <QCoreApplication>

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return tillora::RunCli(argc, argv,
                           {std::cout, std::cerr, isatty(STDERR_FILENO) != 0,
                            QCoreApplication::applicationFilePath().toStdString(),
                            isatty(STDOUT_FILENO) != 0});
}
