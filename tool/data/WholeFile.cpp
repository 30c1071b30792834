#include "tool/data/WholeFile.h"

#include "tool/data/Error.h"
#include "tool/data/QtText.h"

#include <QSaveFile>
#include <fmt/format.h>

namespace tillora {

WholeFileWriter::WholeFileWriter(const std::string& path)
    : path_(path), file_(std::make_unique<QSaveFile>(Qs(path))) {
    // Unbuffered: a buffered QSaveFile can drop the tail of a short write
    // (a full disk, a file size limit) and still commit the cut file.
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail();
}

WholeFileWriter::~WholeFileWriter() = default;

void WholeFileWriter::Fail() const {
    throw Error(
        fmt::format("Cannot create file \"{}\". {}", path_, file_->errorString().toStdString()));
}

void WholeFileWriter::Write(std::string_view bytes) {
    const char* data = bytes.data();
    auto left = static_cast<qint64>(bytes.size());
    while (left > 0) {
        const qint64 written = file_->write(data, left);
        if (written <= 0)
            Fail();
        data += written;
        left -= written;
    }
}

void WholeFileWriter::Commit() {
    if (!file_->commit())
        Fail();
}

void SaveWholeFile(const std::string& path, std::string_view bytes) {
    WholeFileWriter file(path);
    file.Write(bytes);
    file.Commit();
}

} // namespace tillora
