// A settings file as it may be found beside the program: reading it gives
// values within their ranges and never fails.
#include "fuzz/FuzzTarget.h"
#include "tool/shell/ModelList.h"
#include "tool/shell/Settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath("fuzz.INI");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    tillora::SettingsFile settingsFile(path);
    tillora::Settings settings;
    tillora::LoadSettings(settingsFile, settings);
    if (settings.EcrModelIndex < 1 || settings.EcrModelIndex > 2)
        std::abort();
    if (settings.ItemLinesCount < 1 || settings.ItemLinesCount > 15000)
        std::abort();
    return 0;
}
