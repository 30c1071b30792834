/*
 * Builds spreadsheet fixtures in a temporary folder, and each method returns the path of the file
 * it wrote. Write stores raw bytes and Xlsx pipes a rows text to an external libxlsxwriter
 * program. XlsxByHand zips a small one-sheet package with optional styles, 1904 epoch and shared
 * strings. Ods zips a content.xml around the given tables and automatic styles. The files last
 * only as long as their FixtureFolder, so the folder must outlive every read of them.
 */
#pragma once
// Price list files the tests write themselves: any bytes, XLSX through the
// libxlsxwriter fixture program or by hand, ODS through our zip writer.
#include "common/Cp1251.h"
#include "tool/exchange/ZipPackage.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tillora {

// Gives the CP1251 bytes the tables hold, so tests can set fields from UTF-8 literals.
inline std::string Cp1251(std::string_view utf8) {
    return cp1251::FromUtf8(utf8).value();
}

// Owns one QTemporaryDir, which is removed with everything in it when the folder is destroyed.
class FixtureFolder {
public:
    std::string Path(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }

    // A failed open is an EXPECT, not an ASSERT, so the test goes on and the path comes back even
    // if nothing was written.
    std::string Write(const std::string& name, const std::string& bytes) const {
        QFile file(QString::fromStdString(Path(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return Path(name);
    }

    // `rows` as the fixture program takes them (see XlsxFixtureWriter.cpp).
    std::string Xlsx(const std::string& name, const std::string& rows) const {
        QProcess writer;
        // The program gets the output path as its only argument and reads the rows on standard
        // input.
        writer.start(QStringLiteral(XLSX_FIXTURE_PROGRAM), {QString::fromStdString(Path(name))});
        EXPECT_TRUE(writer.waitForStarted());
        writer.write(rows.data(), static_cast<qint64>(rows.size()));
        // Closing the channel gives the program the end of its input; without it the program would
        // keep waiting and waitForFinished would give up after Qt's default 30 seconds.
        writer.closeWriteChannel();
        EXPECT_TRUE(writer.waitForFinished());
        // A nonzero exit fails the test, but the path is returned either way.
        EXPECT_EQ(writer.exitCode(), 0);
        return Path(name);
    }

    // An XLSX file of one sheet written by hand, for what libxlsxwriter
    // does not write: `sheetData` its rows, `styles` what styles.xml holds
    // (numFmts, cellXfs; empty: no styles part), `date1904` its epoch,
    // `sharedStrings` the <si> elements of xl/sharedStrings.xml (empty: no
    // such part).
    std::string XlsxByHand(const std::string& name, const std::string& sheetData,
                           const std::string& styles = {}, bool date1904 = false,
                           const std::string& sharedStrings = {}) const {
        const QByteArray main =
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
        const QByteArray rels =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        const QByteArray type =
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        // Content types map every .xml part to application/xml, the root rels point at the
        // workbook, and the workbook's rels name sheet1 as rId1 and styles.xml as rId2.
        std::vector<ZipPart> parts{
            {QStringLiteral("[Content_Types].xml"),
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>",
             false},
            {QStringLiteral("_rels/.rels"),
             rels + "<Relationship Id=\"rId1\" Type=\"" + type +
                 "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>",
             false},
            {QStringLiteral("xl/workbook.xml"),
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + main +
                 " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                 "relationships\">" +
                 (date1904 ? "<workbookPr date1904=\"1\"/>" : "<workbookPr/>") +
                 "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                 "</workbook>",
             false},
            {QStringLiteral("xl/_rels/workbook.xml.rels"),
             rels + "<Relationship Id=\"rId1\" Type=\"" + type +
                 "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
                 "Type=\"" +
                 type + "styles\" Target=\"styles.xml\"/></Relationships>",
             false},
            {QStringLiteral("xl/worksheets/sheet1.xml"),
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + main + "><sheetData>" +
                 QByteArray::fromStdString(sheetData) + "</sheetData></worksheet>",
             false}};
        // styles.xml is added only when styles are given.
        if (!styles.empty())
            parts.push_back({QStringLiteral("xl/styles.xml"),
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet " + main + ">" +
                                 QByteArray::fromStdString(styles) + "</styleSheet>",
                             false});
        // The shared strings part is likewise added only when its <si> elements are given.
        if (!sharedStrings.empty())
            parts.push_back({QStringLiteral("xl/sharedStrings.xml"),
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst " + main + ">" +
                                 QByteArray::fromStdString(sharedStrings) + "</sst>",
                             false});
        WriteZip(Path(name), parts);
        return Path(name);
    }

    // An ODS file whose spreadsheet body is `tables`, after the automatic
    // styles `styles`.
    std::string Ods(const std::string& name, const std::string& tables,
                    const std::string& styles = {}) const {
        // Declares every namespace the fixtures' attributes use, calcext included, around the
        // automatic styles and the tables.
        const QByteArray content =
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<office:document-content "
                       "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                       "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                       "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
                       "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:"
                       "xmlns:calcext:1.0\" "
                       "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                       "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
                       "<office:automatic-styles>") +
            QByteArray::fromStdString(styles) +
            "</office:automatic-styles><office:body><office:spreadsheet>" +
            QByteArray::fromStdString(tables) +
            "</office:spreadsheet></office:body></office:document-content>";
        // mimetype is the first entry, as ODF asks of a package.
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
