#pragma once
// Price list files the tests write themselves: any bytes, XLSX through the
// libxlsxwriter fixture program, ODS through our zip writer.
#include "common/Cp1251.h"
#include "tool/exchange/ZipPackage.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace tillora {

inline std::string Cp1251(std::string_view utf8) {
    return cp1251::FromUtf8(utf8).value();
}

class FixtureFolder {
public:
    std::string Path(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }

    std::string Write(const std::string& name, const std::string& bytes) const {
        QFile file(QString::fromStdString(Path(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return Path(name);
    }

    // `rows` as the fixture program takes them (see XlsxFixtureWriter.cpp).
    std::string Xlsx(const std::string& name, const std::string& rows) const {
        QProcess writer;
        writer.start(QStringLiteral(XLSX_FIXTURE_PROGRAM), {QString::fromStdString(Path(name))});
        EXPECT_TRUE(writer.waitForStarted());
        writer.write(rows.data(), static_cast<qint64>(rows.size()));
        writer.closeWriteChannel();
        EXPECT_TRUE(writer.waitForFinished());
        EXPECT_EQ(writer.exitCode(), 0);
        return Path(name);
    }

    // An ODS file whose spreadsheet body is `tables`.
    std::string Ods(const std::string& name, const std::string& tables) const {
        const QByteArray content =
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<office:document-content "
                       "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                       "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                       "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
                       "<office:body><office:spreadsheet>") +
            QByteArray::fromStdString(tables) +
            "</office:spreadsheet></office:body></office:document-content>";
        WriteZip(Path(name),
                 {{QStringLiteral("mimetype"),
                   QByteArrayLiteral("application/vnd.oasis.opendocument.spreadsheet"), true},
                  {QStringLiteral("content.xml"), content, false}});
        return Path(name);
    }

private:
    QTemporaryDir dir_;
};

} // namespace tillora
