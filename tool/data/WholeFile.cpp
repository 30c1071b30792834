#include "tool/data/WholeFile.h"

#include "tool/data/Error.h"
#include "tool/data/QtText.h"

#include <QSaveFile>
#include <fmt/format.h>

namespace tillora {

void SaveWholeFile(const std::string& path, std::string_view bytes) {
    QSaveFile file(Qs(path));
    auto fail = [&] {
        return Error(
            fmt::format("Cannot create file \"{}\". {}", path, file.errorString().toStdString()));
    };
    // Unbuffered: a buffered QSaveFile can drop the tail of a short write
    // (a full disk, a file size limit) and still commit the cut file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw fail();
    const char* data = bytes.data();
    auto left = static_cast<qint64>(bytes.size());
    while (left > 0) {
        const qint64 written = file.write(data, left);
        if (written <= 0)
            throw fail();
        data += written;
        left -= written;
    }
    if (!file.commit())
        throw fail();
}

} // namespace tillora
