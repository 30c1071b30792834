#include "tool/exchange/Spreadsheets.h"

#include "tool/data/Error.h"
#include "tool/exchange/ZipPackage.h"

#include <QXmlStreamReader>
#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

namespace tillora {

namespace {

QString Attribute(const QXmlStreamReader& xml, QStringView localName) {
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == localName)
            return a.value().toString();
    return {};
}

void CheckXml(const QXmlStreamReader& xml, const std::string& path, const char* part) {
    if (xml.hasError())
        throw Error(fmt::format("{}: {} is not well-formed ({}).", path, part,
                                xml.errorString().toStdString()));
}

// Collects the rows of one sheet, each cell at its column; columns past the
// limit that hold something are refused.
class RowCollector {
public:
    explicit RowCollector(std::string path) : path_(std::move(path)) {}

    void StartRow(int number) { row_ = SheetRow{number, {}, {}}; }
    void Cell(std::size_t column, std::string text) {
        if (text.empty())
            return;
        if (column >= SheetLimits::kMaxColumns)
            throw Error(fmt::format("{}: row {} has more than {} columns.", path_, row_.Number,
                                    SheetLimits::kMaxColumns));
        if (row_.Cells.size() <= column)
            row_.Cells.resize(column + 1);
        row_.Cells[column] = std::move(text);
    }
    bool RowEmpty() const { return row_.Cells.empty(); }
    // Ends the row; `copies` > 1 for a row repeated as it is.
    void EndRow(int copies = 1) {
        if (row_.Cells.empty())
            return;
        for (int i = 0; i < copies; ++i) {
            if (static_cast<std::int64_t>(rows_.size()) >= SheetLimits::kMaxRows)
                throw Error(fmt::format("{}: the sheet has more than {} rows.", path_,
                                        SheetLimits::kMaxRows));
            rows_.push_back(row_);
            rows_.back().Number = row_.Number + i;
        }
    }
    std::vector<SheetRow> Take() { return std::move(rows_); }

private:
    std::string path_;
    SheetRow row_;
    std::vector<SheetRow> rows_;
};

// ---- Office Open XML ----

// "BC12" -> column 54 (from 0); nothing without letters.
std::optional<std::size_t> ColumnOfReference(QStringView ref) {
    std::size_t column = 0;
    int letters = 0;
    for (QChar c : ref) {
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + static_cast<std::size_t>(c.unicode() - u'A' + 1);
        if (++letters > 4)
            return std::nullopt;
    }
    if (letters == 0)
        return std::nullopt;
    return column - 1;
}

// The text of the element the reader stands on: every <t> inside it, phonetic runs left out.
QString InlineText(QXmlStreamReader& xml) {
    QString text;
    const QString end = xml.name().toString();
    int skip = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"rPh")
            ++skip;
        else if (xml.isEndElement() && xml.name() == u"rPh")
            --skip;
        else if (xml.isStartElement() && xml.name() == u"t" && skip == 0)
            text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (xml.isEndElement() && xml.name() == end)
            break;
    }
    return text;
}

std::vector<QString> SharedStrings(ZipReader& zip, const std::string& path) {
    std::vector<QString> strings;
    if (!zip.Has(QStringLiteral("xl/sharedStrings.xml")))
        return strings;
    QXmlStreamReader xml(zip.Read(QStringLiteral("xl/sharedStrings.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si")
            strings.push_back(InlineText(xml));
    }
    CheckXml(xml, path, "xl/sharedStrings.xml");
    return strings;
}

// The part of the sheet named `sheetName` (the first sheet for an empty name).
QString XlsxSheetPart(ZipReader& zip, const std::string& path, const std::string& sheetName) {
    QString id;
    std::vector<std::string> names;
    {
        QXmlStreamReader xml(zip.Read(QStringLiteral("xl/workbook.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != u"sheet")
                continue;
            names.push_back(Attribute(xml, u"name").toStdString());
            if (id.isEmpty() && (sheetName.empty() || names.back() == sheetName))
                id = Attribute(xml, u"id");
        }
        CheckXml(xml, path, "xl/workbook.xml");
    }
    if (id.isEmpty()) {
        std::string list;
        for (const std::string& name : names)
            list += (list.empty() ? "" : ", ") + name;
        throw Error(sheetName.empty() ? fmt::format("{}: the workbook has no sheet.", path)
                                      : fmt::format("{}: no sheet \"{}\" (the sheets: {}).", path,
                                                    sheetName, list));
    }
    QXmlStreamReader rels(zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == u"Relationship" &&
            Attribute(rels, u"Id") == id) {
            const QString target = Attribute(rels, u"Target");
            return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    CheckXml(rels, path, "xl/_rels/workbook.xml.rels");
    throw Error(fmt::format("{}: the sheet's part is not named in the workbook.", path));
}

std::string XlsxCellText(QXmlStreamReader& xml, const std::vector<QString>& shared) {
    const QString type = Attribute(xml, u"t");
    if (type == u"inlineStr")
        return InlineText(xml).toStdString();
    QString value;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"v")
            value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (xml.isStartElement() && xml.name() == u"is")
            value = InlineText(xml);
        else if (xml.isEndElement() && xml.name() == u"c")
            break;
    }
    if (type == u"s") {
        bool ok = false;
        const qsizetype index = value.toLongLong(&ok);
        return ok && index >= 0 && static_cast<std::size_t>(index) < shared.size()
                   ? shared[static_cast<std::size_t>(index)].toStdString()
                   : std::string();
    }
    if (type == u"b")
        return value == u"1" ? "TRUE" : "FALSE";
    if (type.isEmpty() || type == u"n")
        return PlainNumber(value.toStdString());
    return value.toStdString(); // str (a formula's text), e (an error)
}

// ---- OpenDocument ----

int RepeatCount(const QXmlStreamReader& xml, QStringView attribute) {
    bool ok = false;
    const int n = Attribute(xml, attribute).toInt(&ok);
    return ok && n > 0 ? n : 1;
}

// The text of a <text:p>: spans, <text:s text:c="N"/>, tabs and line breaks.
void AppendParagraph(QXmlStreamReader& xml, QString& text) {
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == u"s")
                text += QString(std::min(RepeatCount(xml, u"c"), 1000), u' ');
            else if (xml.name() == u"tab")
                text += u'\t';
            else if (xml.name() == u"line-break")
                text += u'\n';
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
}

std::string OdsCellText(QXmlStreamReader& xml) {
    const QString type = Attribute(xml, u"value-type");
    std::string typed;
    if (type == u"float" || type == u"percentage" || type == u"currency")
        typed = PlainNumber(Attribute(xml, u"value").toStdString());
    else if (type == u"boolean")
        typed = Attribute(xml, u"boolean-value") == u"true" ? "TRUE" : "FALSE";
    else if (type == u"date")
        typed = Attribute(xml, u"date-value").toStdString();
    QString text;
    bool paragraphs = false;
    const QString end = xml.name().toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"p") {
            if (paragraphs)
                text += u'\n';
            paragraphs = true;
            AppendParagraph(xml, text);
        } else if (xml.isEndElement() && xml.name() == end) {
            break;
        }
    }
    return typed.empty() ? text.toStdString() : typed;
}

} // namespace

std::string PlainNumber(const std::string& stored) {
    if (stored.empty() || stored.find_first_of(".eE") == std::string::npos)
        return stored;
    char* end = nullptr;
    const double value = std::strtod(stored.c_str(), &end);
    if (end == stored.c_str() || *end != '\0' || !std::isfinite(value))
        return stored;
    if (std::fabs(value) < 1e16 && value == std::floor(value))
        return fmt::format("{}", static_cast<std::int64_t>(value));
    return fmt::format("{:.15g}", value);
}

Sheet ReadXlsx(const std::string& path, const std::string& sheetName) {
    ZipReader zip(path);
    if (!zip.Has(QStringLiteral("xl/workbook.xml")))
        throw Error(fmt::format("{}: not an XLSX workbook.", path));
    const std::vector<QString> shared = SharedStrings(zip, path);
    const QString part = XlsxSheetPart(zip, path, sheetName);
    QXmlStreamReader xml(zip.Read(part));
    RowCollector rows(path);
    int nextRow = 1;
    std::size_t nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"row") {
            bool ok = false;
            const int number = Attribute(xml, u"r").toInt(&ok);
            nextRow = ok && number > 0 ? number : nextRow;
            rows.StartRow(nextRow);
            nextColumn = 0;
        } else if (xml.isEndElement() && xml.name() == u"row") {
            rows.EndRow();
            ++nextRow;
        } else if (xml.isStartElement() && xml.name() == u"c") {
            const std::size_t column = ColumnOfReference(Attribute(xml, u"r")).value_or(nextColumn);
            rows.Cell(column, XlsxCellText(xml, shared));
            nextColumn = column + 1;
        }
    }
    CheckXml(xml, path, part.toStdString().c_str());
    return SheetFromRows(rows.Take());
}

Sheet ReadOds(const std::string& path, const std::string& sheetName) {
    ZipReader zip(path);
    if (!zip.Has(QStringLiteral("content.xml")))
        throw Error(fmt::format("{}: not an OpenDocument spreadsheet.", path));
    QXmlStreamReader xml(zip.Read(QStringLiteral("content.xml")));
    RowCollector rows(path);
    std::vector<std::string> names;
    bool inSheet = false;
    bool done = false;
    int tableDepth = 0;
    int nextRow = 1;
    std::size_t column = 0;
    int rowCopies = 1;
    while (!xml.atEnd() && !done) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"table") {
            ++tableDepth;
            if (tableDepth == 1) {
                names.push_back(Attribute(xml, u"name").toStdString());
                inSheet = sheetName.empty() || names.back() == sheetName;
            }
        } else if (xml.isEndElement() && xml.name() == u"table") {
            done = --tableDepth == 0 && inSheet;
        } else if (!inSheet || tableDepth != 1) {
            continue;
        } else if (xml.isStartElement() && xml.name() == u"table-row") {
            rowCopies = RepeatCount(xml, u"number-rows-repeated");
            rows.StartRow(nextRow);
            column = 0;
        } else if (xml.isEndElement() && xml.name() == u"table-row") {
            // Empty rows repeated (to the sheet's end, often) only count.
            rows.EndRow(rows.RowEmpty() ? 1 : rowCopies);
            nextRow += rowCopies;
        } else if (xml.isStartElement() &&
                   (xml.name() == u"table-cell" || xml.name() == u"covered-table-cell")) {
            const int copies = RepeatCount(xml, u"number-columns-repeated");
            std::string text = OdsCellText(xml);
            if (!text.empty())
                for (int i = 0; i < copies; ++i) // Cell refuses past the last column
                    rows.Cell(column + static_cast<std::size_t>(i), text);
            column += static_cast<std::size_t>(copies);
        }
    }
    CheckXml(xml, path, "content.xml");
    if (!done) {
        std::string list;
        for (const std::string& name : names)
            list += (list.empty() ? "" : ", ") + name;
        throw Error(sheetName.empty() ? fmt::format("{}: the spreadsheet has no sheet.", path)
                                      : fmt::format("{}: no sheet \"{}\" (the sheets: {}).", path,
                                                    sheetName, list));
    }
    return SheetFromRows(rows.Take());
}

} // namespace tillora
