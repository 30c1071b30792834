#pragma once
// The zip container of XLSX and ODS files: named parts read whole, with a
// bound on what they may unpack to, and a container written part by part.
#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QuaZip;

namespace tillora {

class ZipReader {
public:
    // Raises tillora::Error naming the file when it is no zip file.
    explicit ZipReader(const std::string& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool Has(const QString& part);
    // The part's bytes; raises when it is missing, damaged or would unpack
    // past what the package may hold in all (SheetLimits::kMaxBytes).
    QByteArray Read(const QString& part);

private:
    std::string path_;
    std::unique_ptr<QuaZip> zip_;
    qint64 unpacked_ = 0;
};

struct ZipPart {
    QString Name;
    QByteArray Data;
    bool Stored = false; // kept uncompressed (the ODS "mimetype" part)
};

// Writes the parts in order into a new file at `path`, replacing it only
// once it is whole (SaveWholeFile). Raises tillora::Error.
void WriteZip(const std::string& path, const std::vector<ZipPart>& parts);

} // namespace tillora
