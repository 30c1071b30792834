/*
 * Writes a MemTable as an .xlsx workbook, an .ods document or a UTF-8 CSV text, chosen by
 * ExportTable from the path's extension. VisitCells walks the header row and then every record,
 * field by field, and turns each value into an ExportCell through CellOf. Each writer (XlsxSheet,
 * OdsContent, CsvForSpreadsheets) turns that stream of cells into its own markup, closing a row
 * whenever the row index changes. Both spreadsheet formats are zip packages: fixed XML parts plus
 * one generated content part, all handed to WriteZip. SpreadsheetHeader chooses the spreadsheet
 * header and checks it with MatchColumns, so that an import maps each title back to the same
 * field.
 */
#include "tool/exchange/SheetExport.h"

#include "common/Cp1251.h"
#include "tool/data/Error.h"
#include "tool/data/WholeFile.h"
#include "tool/exchange/ColumnMatch.h"
#include "tool/exchange/ZipPackage.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamWriter>
#include <fmt/format.h>

#include <cstdlib>
#include <map>
#include <optional>

namespace tillora {

namespace {

// A cell of the export: the value's text (UTF-8), or a number; a price
// shown with two decimals.
struct ExportCell {
    // Empty for a null value; every writer treats an empty Text as a cell with no value.
    std::string Text;
    // Set only when the whole text parses as a number. The writers put Text, not this double, into
    // the file as the value; only the ODS price display formats the double.
    std::optional<double> Number;
    // True only when Number is set and IsPrice holds. It selects the second cellXfs entry in xlsx
    // and the "price" style in ODS.
    bool Price = false;
};

// A currency field is a price, and so is a field of another type whose name IsNumberText accepts,
// for example a string field.
bool IsPrice(const FieldDef& def) {
    return def.Type == FieldType::Currency || IsNumberText(def.Name);
}

// Text is cp1251 converted to UTF-8 for strings and AsText for other values. Whether the cell may
// also be a number depends on the field's type, and for a string field on its name.
ExportCell CellOf(const FieldDef& def, const Value& value) {
    ExportCell cell;
    if (value.IsNull())
        return cell;
    cell.Text = value.IsString() ? cp1251::ToUtf8(value.StringView()) : value.AsText();
    // Any other string field, such as one of codes with leading zeros, goes out as text, so a
    // spreadsheet shows its zeros.
    const bool number = def.Type == FieldType::Integer || def.Type == FieldType::LargeInt ||
                        def.Type == FieldType::Currency ||
                        (def.Type == FieldType::String && IsNumberText(def.Name));
    if (number && !cell.Text.empty()) {
        char* end = nullptr;
        // end must reach the terminating zero, so the whole text has to be consumed. "12.50"
        // becomes 12.5; "12,50" stops at the comma and stays text.
        const double parsed = std::strtod(cell.Text.c_str(), &end);
        // A code of more than 15 digits stays text: a double would round it.
        if (*end == '\0' && cell.Text.size() <= 15)
            cell.Number = parsed;
    }
    // Number is checked first, so a price field whose text failed to parse is written as plain
    // text.
    cell.Price = cell.Number && IsPrice(def);
    return cell;
}

// Names in field order. They are the CSV header and the fallback for every spreadsheet title.
std::vector<std::string> FieldNames(const MemTable& table) {
    std::vector<std::string> names;
    for (int field = 0; field < table.FieldCount(); ++field)
        names.push_back(table.FieldDefAt(field).Name);
    return names;
}

// The header (one text per field), then the rows.
template <typename Visit>
void VisitCells(const MemTable& table, const std::vector<std::string>& header, Visit visit) {
    // The header is row 0, and its cells never carry a Number, so a numeric-looking title stays
    // text. header needs at least FieldCount entries. Records follow as rows 1 and up.
    for (int field = 0; field < table.FieldCount(); ++field)
        visit(0, field, ExportCell{header[static_cast<std::size_t>(field)], std::nullopt});
    for (int row = 0; row < table.RecordCount(); ++row)
        for (int field = 0; field < table.FieldCount(); ++field)
            visit(row + 1, field, CellOf(table.FieldDefAt(field), table.RowValue(row, field)));
}

// Quotes a cell that holds a comma, a quote, CR or LF, or that begins or ends with a space, and
// doubles every inner quote: say "hi" becomes "say ""hi""".
void AppendCsvCell(std::string& out, const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos && !text.starts_with(' ') &&
        !text.ends_with(' ')) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// Column letters of a cell reference: 0 -> "A", 27 -> "AB".
QString ColumnLetters(int column) {
    // Bijective base 26 with no zero digit. For column 27: c = 28 gives (27 % 26) = 'B', then c =
    // 27 / 26 = 1 gives 'A', so the result is "AB".
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

// The cell format of prices (cellXfs 1): two decimals.
const QByteArray kXlsxStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.00\"/></numFmts>"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
    "borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
    "xfId=\"0\"/><xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
    "</cellStyles></styleSheet>";

// Emits sheetData only, with no dimension and no column widths. Every cell carries an explicit
// reference, so skipped empty cells do not shift the later ones.
QByteArray XlsxSheet(const MemTable& table, const std::vector<std::string>& header) {
    const QString main =
        QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    QByteArray data;
    QXmlStreamWriter xml(&data);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(main);
    xml.writeStartElement(main, QStringLiteral("worksheet"));
    xml.writeStartElement(main, QStringLiteral("sheetData"));
    // -1 means no row element is open yet; the last open row is closed after the visit.
    int currentRow = -1;
    VisitCells(table, header, [&](int row, int column, const ExportCell& cell) {
        if (row != currentRow) {
            if (currentRow >= 0)
                xml.writeEndElement();
            xml.writeStartElement(main, QStringLiteral("row"));
            // VisitCells numbers the header 0, so the header lands on sheet row 1 and record 0
            // lands on row 2.
            xml.writeAttribute(QStringLiteral("r"), QString::number(row + 1));
            currentRow = row;
        }
        // An empty cell writes nothing. A record whose cells are all empty still gets its row
        // element, which keeps the row numbering continuous.
        if (cell.Text.empty())
            return;
        xml.writeStartElement(main, QStringLiteral("c"));
        xml.writeAttribute(QStringLiteral("r"), ColumnLetters(column) + QString::number(row + 1));
        if (cell.Number) {
            if (cell.Price)
                xml.writeAttribute(QStringLiteral("s"), QStringLiteral("1"));
            xml.writeTextElement(main, QStringLiteral("v"), QString::fromStdString(cell.Text));
        } else {
            // Inline strings need no shared-strings part, which is why the package lists none.
            xml.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
            xml.writeStartElement(main, QStringLiteral("is"));
            xml.writeStartElement(main, QStringLiteral("t"));
            // Text is non-empty here because of the return above, so front() and back() are safe.
            // Without preserve, a reader may drop the spaces at the ends.
            if (cell.Text.front() == ' ' || cell.Text.back() == ' ')
                xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            xml.writeCharacters(QString::fromStdString(cell.Text));
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });
    if (currentRow >= 0)
        xml.writeEndElement();
    xml.writeEndDocument();
    return data;
}

// The smallest workbook spreadsheet programs open: one sheet of inline
// strings and numbers, and the prices' format.
void ExportXlsx(const MemTable& table, const std::vector<std::string>& header,
                const std::string& path, const std::string& sheetName) {
    // The content types override exactly the three parts written below. The rels files tie them
    // together: the root points at the workbook, and the workbook's rId1 and rId2 point at the
    // sheet and the styles.
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "</Types>";
    const QByteArray rootRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    const QByteArray bookRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/></Relationships>";
    QByteArray book;
    {
        const QString main =
            QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
        const QString rel =
            QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
        QXmlStreamWriter xml(&book);
        xml.writeStartDocument();
        xml.writeDefaultNamespace(main);
        xml.writeNamespace(rel, QStringLiteral("r"));
        xml.writeStartElement(main, QStringLiteral("workbook"));
        xml.writeStartElement(main, QStringLiteral("sheets"));
        xml.writeStartElement(main, QStringLiteral("sheet"));
        xml.writeAttribute(QStringLiteral("name"), QString::fromStdString(sheetName));
        xml.writeAttribute(QStringLiteral("sheetId"), QStringLiteral("1"));
        // The r:id must equal the worksheet relationship's Id in bookRels.
        xml.writeAttribute(rel, QStringLiteral("id"), QStringLiteral("rId1"));
        // Closes the sheet, sheets and workbook elements that are still open.
        xml.writeEndDocument();
    }
    // All six parts are built in memory before WriteZip is called. The sheet part is generated
    // last, inside this call.
    WriteZip(path, {{QStringLiteral("[Content_Types].xml"), types, false},
                    {QStringLiteral("_rels/.rels"), rootRels, false},
                    {QStringLiteral("xl/workbook.xml"), book, false},
                    {QStringLiteral("xl/_rels/workbook.xml.rels"), bookRels, false},
                    {QStringLiteral("xl/styles.xml"), kXlsxStyles, false},
                    {QStringLiteral("xl/worksheets/sheet1.xml"), XlsxSheet(table, header), false}});
}

// Unlike the xlsx writer, every cell is written, empty ones included. ODS cells have no address
// and are placed in order, so skipping a cell would shift every later one to the left.
QByteArray OdsContent(const MemTable& table, const std::vector<std::string>& header,
                      const std::string& sheetName) {
    const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
    const QString tableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
    const QString textNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
    const QString styleNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
    const QString numberNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");
    QByteArray data;
    QXmlStreamWriter xml(&data);
    xml.writeStartDocument();
    xml.writeNamespace(office, QStringLiteral("office"));
    xml.writeNamespace(tableNs, QStringLiteral("table"));
    xml.writeNamespace(textNs, QStringLiteral("text"));
    xml.writeNamespace(styleNs, QStringLiteral("style"));
    xml.writeNamespace(numberNs, QStringLiteral("number"));
    xml.writeStartElement(office, QStringLiteral("document-content"));
    xml.writeAttribute(office, QStringLiteral("version"), QStringLiteral("1.2"));
    // The prices' cell style: two decimals.
    xml.writeStartElement(office, QStringLiteral("automatic-styles"));
    // Number style N2 shows at least one integer digit and exactly two decimals. The "price" cell
    // style below refers to it by that name.
    xml.writeStartElement(numberNs, QStringLiteral("number-style"));
    xml.writeAttribute(styleNs, QStringLiteral("name"), QStringLiteral("N2"));
    // The attributes after writeEmptyElement go onto that empty number element, which the next
    // writeEndElement does not close. That call closes number-style.
    xml.writeEmptyElement(numberNs, QStringLiteral("number"));
    xml.writeAttribute(numberNs, QStringLiteral("decimal-places"), QStringLiteral("2"));
    xml.writeAttribute(numberNs, QStringLiteral("min-decimal-places"), QStringLiteral("2"));
    xml.writeAttribute(numberNs, QStringLiteral("min-integer-digits"), QStringLiteral("1"));
    xml.writeEndElement();
    xml.writeEmptyElement(styleNs, QStringLiteral("style"));
    xml.writeAttribute(styleNs, QStringLiteral("name"), QStringLiteral("price"));
    xml.writeAttribute(styleNs, QStringLiteral("family"), QStringLiteral("table-cell"));
    xml.writeAttribute(styleNs, QStringLiteral("data-style-name"), QStringLiteral("N2"));
    xml.writeEndElement();
    xml.writeStartElement(office, QStringLiteral("body"));
    xml.writeStartElement(office, QStringLiteral("spreadsheet"));
    xml.writeStartElement(tableNs, QStringLiteral("table"));
    xml.writeAttribute(tableNs, QStringLiteral("name"), QString::fromStdString(sheetName));
    int currentRow = -1;
    VisitCells(table, header, [&](int row, int, const ExportCell& cell) {
        if (row != currentRow) {
            if (currentRow >= 0)
                xml.writeEndElement();
            xml.writeStartElement(tableNs, QStringLiteral("table-row"));
            currentRow = row;
        }
        xml.writeStartElement(tableNs, QStringLiteral("table-cell"));
        // Price implies Number, so a price cell is always a float cell as well.
        if (cell.Price)
            xml.writeAttribute(tableNs, QStringLiteral("style-name"), QStringLiteral("price"));
        if (cell.Number) {
            xml.writeAttribute(office, QStringLiteral("value-type"), QStringLiteral("float"));
            // office:value holds the exact text, and the p element holds what is shown. For a
            // price the shown text is the double with two decimals: 12.5 shows as "12.50".
            xml.writeAttribute(office, QStringLiteral("value"), QString::fromStdString(cell.Text));
        } else if (!cell.Text.empty()) {
            xml.writeAttribute(office, QStringLiteral("value-type"), QStringLiteral("string"));
        }
        if (!cell.Text.empty())
            xml.writeTextElement(textNs, QStringLiteral("p"),
                                 QString::fromStdString(
                                     cell.Price ? fmt::format("{:.2f}", *cell.Number) : cell.Text));
        xml.writeEndElement();
    });
    if (currentRow >= 0)
        xml.writeEndElement();
    xml.writeEndDocument();
    return data;
}

// The manifest lists only the root and content.xml, because no styles or meta part is written.
void ExportOds(const MemTable& table, const std::vector<std::string>& header,
               const std::string& path, const std::string& sheetName) {
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\">\n"
        " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>\n"
        " <manifest:file-entry manifest:full-path=\"content.xml\" "
        "manifest:media-type=\"text/xml\"/>\n"
        "</manifest:manifest>\n";
    // The mimetype entry comes first, as OpenDocument packages require. It is the only entry with
    // the third flag set.
    WriteZip(path, {{QStringLiteral("mimetype"),
                     QByteArrayLiteral("application/vnd.oasis.opendocument.spreadsheet"), true},
                    {QStringLiteral("META-INF/manifest.xml"), manifest, false},
                    {QStringLiteral("content.xml"), OdsContent(table, header, sheetName), false}});
}

} // namespace

// Builds the header in three steps: page titles, then removal of titles that collide, then removal
// of titles the import would map elsewhere. A field without a visible, titled column keeps its
// name.
std::vector<std::string> SpreadsheetHeader(const MemTable& table,
                                           const std::vector<ColumnDef>& columns) {
    const std::vector<std::string> names = FieldNames(table);
    std::vector<std::string> header = names;
    // Every matching column is applied in order, so when two visible columns name one field, the
    // later title wins.
    for (std::size_t field = 0; field < names.size(); ++field)
        for (const ColumnDef& column : columns)
            if (column.Visible && !column.Title.empty() &&
                SameFieldName(column.FieldName, names[field]))
                header[field] = column.Title;
    // Titles two columns share (as the import compares them) are no titles.
    std::map<std::string, int> uses;
    // The names of untitled fields are counted as well, so a title that normalizes like another
    // field's name also goes back to its own field's name.
    for (const std::string& title : header)
        ++uses[NormalHeader(title)];
    for (std::size_t field = 0; field < names.size(); ++field)
        if (uses[NormalHeader(header[field])] > 1)
            header[field] = names[field];
    // A title the import takes for another field gives way to the field's name.
    for (std::size_t pass = 0; pass <= names.size(); ++pass) {
        ColumnMapping mapping;
        try {
            mapping = MatchColumns(table, columns, header);
        } catch (const Error&) {
            // When the import cannot match the header at all, every field goes out under its plain
            // name.
            return names;
        }
        bool changed = false;
        // Only a titled field that the import would not map back to its own column is reverted. A
        // plain name that fails to map is left as it is.
        for (std::size_t field = 0; field < names.size(); ++field)
            if (mapping.ColumnOfField[field] != static_cast<int>(field) &&
                header[field] != names[field]) {
                header[field] = names[field];
                changed = true;
            }
        if (!changed)
            break;
    }
    return header;
}

// The header is the field names, and no page titles are used. Cells are joined by commas and every
// row, the header included, ends in CR LF. A table with no fields yields an empty text.
std::string CsvForSpreadsheets(const MemTable& table) {
    std::string out;
    VisitCells(table, FieldNames(table), [&](int, int field, const ExportCell& cell) {
        if (field > 0)
            out += ',';
        // A text a spreadsheet would take for a formula ("=HYPERLINK(...)")
        // goes out behind "'", which keeps it text there; the import takes
        // the mark off again.
        if (!cell.Number && !cell.Text.empty() &&
            std::string_view("=+-@\t\r").find(cell.Text.front()) != std::string_view::npos)
            AppendCsvCell(out, "'" + cell.Text);
        else
            AppendCsvCell(out, cell.Text);
        if (field + 1 == table.FieldCount())
            out += "\r\n";
    });
    return out;
}

// Lowercasing the suffix makes ".XLSX" work too. The sheet name is only used by the two
// spreadsheet formats.
void ExportTable(const MemTable& table, const std::string& path, const std::string& sheetName,
                 const std::vector<ColumnDef>& columns) {
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
    // A sheet's name may not hold []:*?/\ and has at most 31 characters.
    QString name = QString::fromStdString(sheetName);
    // Each forbidden character becomes a space: "Prices 1/2" becomes "Prices 1 2". Truncation
    // comes before trimming, so a name cut inside a run of spaces loses its trailing space as
    // well.
    name.replace(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")), QStringLiteral(" "));
    name = name.left(31).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Sheet1");
    // Only the spreadsheet formats use SpreadsheetHeader, which matches titles with the import;
    // CSV always uses field names.
    if (suffix == u"xlsx")
        ExportXlsx(table, SpreadsheetHeader(table, columns), path, name.toStdString());
    else if (suffix == u"ods")
        ExportOds(table, SpreadsheetHeader(table, columns), path, name.toStdString());
    else if (suffix == u"csv")
        SaveWholeFile(path, "\xEF\xBB\xBF" + CsvForSpreadsheets(table));
    else
        throw Error(fmt::format("{}: give a file ending in .xlsx, .ods or .csv.", path));
}

} // namespace tillora
