/*
 * Keeps one log file for the whole process, opened by path and closed on request.
 */
#include "tool/shell/LogFile.h"

#include "tool/shell/Settings.h"

#include <QFile>

namespace tillora {

namespace {

QFile& TheLogFile() {
    // A function-local static, created on first use and shared by every function here.
    static QFile file;
    return file;
}

} // namespace

QString LogFilePath(const QString& settingsFilePath) {
    return ReplaceExtension(settingsFilePath, QStringLiteral(".log"));
}

void OpenLogFile(const QString& path) {
    QFile& file = TheLogFile();
    if (file.isOpen())
        return;
    file.setFileName(path);
    // On failure the name is cleared and the file stays closed, so a later OpenLogFile call can
    // try again.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.setFileName(QString());
}

void CloseLogFile() {
    TheLogFile().close();
}

bool IsLogFileOpen() {
    return TheLogFile().isOpen();
}

} // namespace tillora
