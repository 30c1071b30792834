#include "tool/cli/CliApp.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The runtime folder a GUI application wants, where the session gives none
// (a service, root without a login): a private one in /tmp, as Qt would make
// it, but made here so that Qt has nothing to say about it on stderr, where a
// command prints only its own words.
void EnsureRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const std::string folder = "/tmp/runtime-" + std::to_string(getuid());
    struct stat info {};
    if (mkdir(folder.c_str(), 0700) != 0 &&
        (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
         (info.st_mode & 0077) != 0))
        return; // not ours, or open to others: Qt says what it finds
    qputenv("XDG_RUNTIME_DIR", folder.c_str());
}

} // namespace

int main(int argc, char** argv) {
    // A printed report needs fonts, hence a GUI application; it never opens a
    // window, so it needs no display either. Other commands stay without one.
    const bool printing = std::any_of(
        argv + 1, argv + argc, [](const char* arg) { return std::strcmp(arg, "report") == 0; });
    std::unique_ptr<QCoreApplication> app;
    if (printing) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        EnsureRuntimeFolder();
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else
        app = std::make_unique<QCoreApplication>(argc, argv);
    return tillora::RunCli(argc, argv,
                           {std::cout, std::cerr, isatty(STDERR_FILENO) != 0,
                            QCoreApplication::applicationFilePath().toStdString(),
                            isatty(STDOUT_FILENO) != 0});
}
