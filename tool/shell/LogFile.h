#pragma once
// The log file, open for the whole run beside the settings file. Nothing
// writes into it; it only has to exist. Failures are never reported.
#include <QString>

namespace tillora {

// The settings file's path with the extension ".log".
QString LogFilePath(const QString& settingsFilePath);

// Opens `path` for appending, creating it empty when missing. Does nothing
// when the log file is already open.
void OpenLogFile(const QString& path);
void CloseLogFile();
bool IsLogFileOpen();

} // namespace tillora
