/*
 * Reads named parts of a spreadsheet package through QuaZip and writes new packages. A ZipReader
 * opens the file once and adds every part it unpacks to unpacked_, so all its reads together stay
 * under SheetLimits::kMaxBytes. WriteZip builds the whole archive in memory and passes it to
 * SaveWholeFile only after every part and the archive's own close have succeeded.
 */
#include "tool/exchange/ZipPackage.h"

#include "tool/data/Error.h"
#include "tool/data/WholeFile.h"
#include "tool/exchange/Sheet.h"

#include <QBuffer>
#include <fmt/format.h>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace tillora {

ZipReader::ZipReader(const std::string& path)
    : path_(path), zip_(std::make_unique<QuaZip>(QString::fromStdString(path))) {
    if (!zip_->open(QuaZip::mdUnzip))
        throw Error(fmt::format("{}: not a spreadsheet file (no zip container).", path));
}

ZipReader::~ZipReader() = default;

bool ZipReader::Has(const QString& part) {
    return zip_->setCurrentFile(part);
}

QByteArray ZipReader::Read(const QString& part) {
    if (!zip_->setCurrentFile(part))
        throw Error(fmt::format("{}: the part {} is missing.", path_, part.toStdString()));
    QuaZipFile file(zip_.get());
    if (!file.open(QIODevice::ReadOnly))
        throw Error(fmt::format("{}: the part {} cannot be read.", path_, part.toStdString()));
    // Read no more than the package may unpack to, whatever its directory says.
    const qint64 room = SheetLimits::kMaxBytes - unpacked_;
    // Asking for one byte past the room left tells an oversized part from one that fits exactly:
    // with 10 bytes of room, reading 11 returns 11 bytes and fails, while a 10-byte part passes.
    QByteArray data = file.read(room + 1);
    if (data.size() > room)
        throw Error(fmt::format("{}: it unpacks to more than {} MB.", path_,
                                SheetLimits::kMaxBytes / (1024 * 1024)));
    // The error is checked both before and after closing, because closing the entry can report an
    // error of its own; either one marks the part damaged.
    const bool damaged = file.getZipError() != UNZ_OK;
    file.close();
    if (damaged || file.getZipError() != UNZ_OK)
        throw Error(fmt::format("{}: the part {} is damaged.", path_, part.toStdString()));
    unpacked_ += data.size();
    return data;
}

void WriteZip(const std::string& path, const std::vector<ZipPart>& parts) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate))
            throw Error(fmt::format("Cannot create file \"{}\".", path));
        for (const ZipPart& part : parts) {
            QuaZipFile file(&zip);
            const QuaZipNewInfo info(part.Name);
            // Stored parts are written with method 0 and no compression level; all others are
            // deflated at the default level.
            const bool opened = part.Stored
                                    ? file.open(QIODevice::WriteOnly, info, nullptr, 0, 0, 0)
                                    : file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED,
                                                Z_DEFAULT_COMPRESSION);
            if (!opened || file.write(part.Data) != part.Data.size())
                throw Error(fmt::format("Cannot write file \"{}\".", path));
            file.close();
            if (file.getZipError() != ZIP_OK)
                throw Error(fmt::format("Cannot write file \"{}\".", path));
        }
        zip.close();
        if (zip.getZipError() != ZIP_OK)
            throw Error(fmt::format("Cannot write file \"{}\".", path));
    }
    SaveWholeFile(path, bytes);
}

} // namespace tillora
