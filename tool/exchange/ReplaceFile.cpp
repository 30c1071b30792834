#include "tool/exchange/ReplaceFile.h"

#include "tool/data/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tillora {

ReplaceFile::ReplaceFile(std::string path) : path_(std::move(path)) {
    // A unique name in the target's folder, so that the rename stays on one
    // file system; the library then creates the file itself.
    QTemporaryFile probe(QFileInfo(QString::fromStdString(path_)).absoluteFilePath() +
                         ".XXXXXX.part");
    if (!probe.open())
        throw Error(
            fmt::format("Cannot create file \"{}\". {}", path_, probe.errorString().toStdString()));
    temporary_ = probe.fileName().toStdString();
    probe.setAutoRemove(false);
    probe.close();
}

ReplaceFile::~ReplaceFile() {
    if (!committed_)
        QFile::remove(QString::fromStdString(temporary_));
}

void ReplaceFile::Commit() {
    // The temporary file is the owner's alone; the file it becomes is an
    // ordinary document.
    QFile::setPermissions(QString::fromStdString(temporary_), QFile::ReadOwner | QFile::WriteOwner |
                                                                  QFile::ReadGroup |
                                                                  QFile::ReadOther);
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        throw Error(fmt::format("Cannot create file \"{}\". {}", path_, std::strerror(errno)));
    committed_ = true;
}

} // namespace tillora
