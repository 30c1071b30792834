/*
 * Reads one sheet of an XLSX or OpenDocument spreadsheet into a Sheet of numbered rows, giving
 * each cell its text and what it holds: text, number, date, time, boolean, error, or a formula
 * with no stored value. Both readers stream the XML of zip parts through PartXml and turn each
 * cell into a CellValue. XLSX cells are read by their type, their style and the shared strings and
 * formats loaded beforehand; ODS cells by their value attributes, their style's zero padding and
 * their paragraphs. Each CellValue goes to a RowCollector, which places it by row and column,
 * keeps SheetLimits and the last row number, and expands repeated rows before SheetFromRows builds
 * the result. XML that is not well-formed, a missing sheet or a passed limit throws an Error
 * naming the file.
 */
#include "tool/exchange/Spreadsheets.h"

#include "tool/data/Error.h"
#include "tool/exchange/ZipPackage.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

namespace tillora {

namespace {

// Matches by local name only, so a prefixed attribute such as r:id is found as "id"; the first
// match wins and an absent attribute gives an empty string.
QString Attribute(const QXmlStreamReader& xml, QStringView localName) {
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == localName)
            return a.value().toString();
    return {};
}

// Called after each reader loop ends, because malformed or truncated XML also ends the loop;
// without it a damaged part would quietly give a partial sheet.
void CheckXml(const QXmlStreamReader& xml, const std::string& path, const char* part) {
    if (xml.hasError())
        throw Error(fmt::format("{}: {} is not well-formed ({}).", path, part,
                                xml.errorString().toStdString()));
}

// A cell as a reader found it: its text and what it holds.
struct CellValue {
    std::string Text;
    CellKind Kind = CellKind::Text;
};

// The last row a spreadsheet program numbers (LibreOffice's 16,777,216);
// a file that puts cells past it is damaged or made to be.
constexpr std::int64_t kLastRowNumber = 16'777'216;

// Collects the rows of one sheet, each cell at its column, within
// SheetLimits: a cell too long, a row past the columns, the rows or the
// memory a sheet may take is refused before it is copied.
class RowCollector {
public:
    // budget_ is built from path_, which works only because path_ is declared first and so is
    // already initialized; InSheet later swaps in a budget whose messages name the sheet.
    explicit RowCollector(std::string path) : path_(std::move(path)), budget_(path_) {}

    // The sheet read, for the messages.
    void InSheet(const std::string& name) {
        budget_ = SheetBudget(fmt::format("{}, sheet \"{}\"", path_, name));
    }
    // Rows past the last a spreadsheet has are refused once they hold anything.
    void StartRow(std::int64_t number) {
        // Clamping to one past the last row keeps the int cast from overflowing on a huge r
        // attribute, e.g. 9999999999 becomes 16,777,217; it is refused only once a cell lands in
        // it, so an empty far row passes.
        row_ = SheetRow(static_cast<int>(std::min(number, kLastRowNumber + 1)));
    }
    // The checks run before anything is stored: empty text returns at once, then the row number,
    // the budget's cell check and the column bound are checked, and only then does SetCell copy
    // the text with its kind.
    void Cell(std::size_t column, const CellValue& cell) {
        if (cell.Text.empty())
            return;
        CheckRowNumber(row_.Number);
        budget_.CheckCell(row_.Number, column, cell.Text.size());
        if (column >= SheetLimits::kMaxColumns)
            throw Error(fmt::format("{}: row {} has more than {} columns.", path_, row_.Number,
                                    SheetLimits::kMaxColumns));
        row_.SetCell(column, cell.Text, cell.Kind);
    }
    bool RowEmpty() const { return row_.Empty(); }
    // Ends the row; `copies` > 1 for a row repeated as it is.
    void EndRow(int copies = 1) {
        // A row with no cells adds nothing and is not charged to the budget, so repeated blank
        // rows cost nothing.
        if (row_.Empty())
            return;
        row_.ForgetTextKinds();
        // The last copy's number is what is checked: row 16,777,215 with 3 copies reaches
        // 16,777,217 and throws.
        CheckRowNumber(row_.Number + std::int64_t{copies} - 1);
        // The budget is charged for all the copies before any is made.
        budget_.Take(row_, copies);
        // Each copy is the same row renumbered: row 5 with 3 copies gives rows 5, 6 and 7.
        for (int i = 0; i < copies; ++i) {
            rows_.push_back(row_);
            rows_.back().Number = row_.Number + i;
        }
    }
    std::vector<SheetRow> Take() { return std::move(rows_); }

private:
    void CheckRowNumber(std::int64_t number) const {
        if (number > kLastRowNumber)
            throw Error(fmt::format("{}: a row holds cells past row {}, the last a spreadsheet "
                                    "has.",
                                    path_, kLastRowNumber));
    }

    std::string path_;
    SheetBudget budget_;
    SheetRow row_;
    std::vector<SheetRow> rows_;
};

// A part's XML read through a device, a block at a time: a reader given the
// bytes whole decodes them whole, twice their size again.
class PartXml {
public:
    // Members are built in declaration order, so data_ holds the part's bytes before buffer_ wraps
    // it; xml gets buffer_ as its device only in the body, after buffer_ is open.
    PartXml(ZipReader& zip, const QString& part) : data_(zip.Read(part)), buffer_(&data_) {
        buffer_.open(QIODevice::ReadOnly);
        xml.setDevice(&buffer_);
    }
    // Copying is deleted because buffer_ points at data_ and xml at buffer_; a copy would read
    // through the original's members.
    PartXml(const PartXml&) = delete;
    PartXml& operator=(const PartXml&) = delete;

    QXmlStreamReader xml;

private:
    QByteArray data_;
    QBuffer buffer_;
};

// A cell's text cut just past the longest a cell may hold: it is refused
// then, and a file that repeats it takes no more.
void CutPastCellLimit(QString& text) {
    // Keeping one character past the limit instead of cutting to it leaves the text still too
    // long, so it is refused rather than passing silently shortened; its UTF-8 form has at least
    // as many bytes.
    if (text.size() > static_cast<qsizetype>(SheetLimits::kMaxCellBytes))
        text.truncate(static_cast<qsizetype>(SheetLimits::kMaxCellBytes) + 1);
}

// ---- dates and times ----

// Days since 1970-01-01 -> "2024-03-01" (H. Hinnant's civil_from_days).
std::string CivilDate(std::int64_t days) {
    // Worked for days = 0: days becomes 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear
    // 306, mp 10, day 1, month 1, and year 369 + 1600 + 1 = 1970, giving "1970-01-01". Years are
    // counted from March, hence the + 1 for January and February.
    days += 719468;
    // Subtracting first makes the division round toward minus infinity for negative days, where
    // plain integer division would round toward zero.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

// "2024-03-01" -> days since 1970-01-01 (days_from_civil); nothing for no date.
std::optional<std::int64_t> DaysOfCivil(int year, int month, int day) {
    // Worked for 1899-12-31: y 1899, era 4, yearOfEra 299, dayOfYear 305, dayOfEra 109512, so
    // 584388 + 109512 - 719468 = -25568.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const int y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Seconds -> "12:30:00"; the hours run past 24 for a duration.
std::string ClockText(std::int64_t seconds) {
    // The sign is taken off first so the divisions and remainders work on a positive count: 45000
    // gives "12:30:00" and -93600 gives "-26:00:00".
    const char* sign = seconds < 0 ? "-" : "";
    seconds = seconds < 0 ? -seconds : seconds;
    return fmt::format("{}{:02}:{:02}:{:02}", sign, seconds / 3600, seconds / 60 % 60,
                       seconds % 60);
}

// What a cell's number format makes of its number.
struct NumberFormat {
    enum class Is : std::uint8_t {
        Plain,    // a number
        Date,     // a date; its time too where the number has one
        DateTime, // a date and its time
        Time,     // a time of day
        Duration, // hours past 24 too: [h]:mm
        Padded,   // zeros in front up to Width digits
    };
    Is What = Is::Plain;
    // Read only with Padded; 0 for every other kind.
    int Width = 0;
};

// A custom format code as Excel reads it: the first section's codes outside
// quotes, escapes, fills and brackets ([Red], [$-409]; [h] is a duration).
NumberFormat FormatOfCode(const QString& code) {
    using Is = NumberFormat::Is;
    // A code of nothing but zeros pads to its length, so "00000" gives width 5; a lone "0" is an
    // ordinary number, hence the size test.
    if (code.size() >= 2 &&
        std::all_of(code.begin(), code.end(), [](QChar c) { return c == u'0'; }))
        return {Is::Padded, static_cast<int>(code.size())};
    // bare gathers the code's letters in lower case with literals and bracketed parts dropped, so
    // the letter tests below see only format codes.
    QString bare;
    bool elapsed = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u';')
            break;
        // Quoted text is skipped up to its closing quote, so a code like 0" days" counts no d, y
        // or s; an unclosed quote ends the scan.
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // A backslash escape, a _ width placeholder and a * fill each take the next character
            // literally, so that character is skipped.
            ++i;
        } else if (c == u'[') {
            // A bracket holding only h, m or s letters, as in [h]:mm, marks elapsed time and keeps
            // its letters; other brackets such as [Red] or [$-409] are dropped whole.
            const qsizetype close = code.indexOf(u']', i + 1);
            const QString inside = code.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            static const QRegularExpression kElapsed(QStringLiteral("^(h+|m+|s+)$"));
            if (kElapsed.match(inside).hasMatch()) {
                elapsed = true;
                bare += inside;
            }
            i = close < 0 ? code.size() : close;
        } else {
            bare += c.toLower();
        }
    }
    // General and Standard are removed first because their e and d would otherwise count as date
    // letters.
    bare.remove(QStringLiteral("general"));
    bare.remove(QStringLiteral("standard"));
    // AM/PM markers are noted and then removed, so their m is not later read as a month; their
    // presence alone makes the code a time.
    const bool ampm =
        bare.contains(QStringLiteral("am/pm")) || bare.contains(QStringLiteral("a/p"));
    bare.remove(QStringLiteral("am/pm"));
    bare.remove(QStringLiteral("a/p"));
    static const QRegularExpression kExponent(QStringLiteral("e[+-]"));
    // The exponent of a scientific code like 0.00E+00 is removed so its e does not count as a date
    // letter.
    bare.remove(kExponent);
    const bool date =
        bare.contains(u'd') || bare.contains(u'y') || bare.contains(u'e') || bare.contains(u'g');
    const bool time = ampm || elapsed || bare.contains(u'h') || bare.contains(u's');
    // A date letter wins over a time: "yyyy-mm-dd h:mm" is DateTime. An m alone is tested last
    // because beside h or s it means minutes, so "mm:ss" is Time, "[mm]:ss" Duration and "mmm"
    // Date.
    if (date)
        return {time ? Is::DateTime : Is::Date, 0};
    if (time)
        return {elapsed ? Is::Duration : Is::Time, 0};
    if (bare.contains(u'm')) // "mmm": a month's name
        return {Is::Date, 0};
    return {};
}

// The formats Excel numbers without writing their codes.
NumberFormat FormatOfBuiltIn(int id) {
    using Is = NumberFormat::Is;
    // Used only for ids the styles part gives no code for; any id not listed reads as a plain
    // number.
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return {Is::Date, 0};
    if (id == 22)
        return {Is::DateTime, 0};
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || id == 45 || id == 47)
        return {Is::Time, 0};
    if (id == 46)
        return {Is::Duration, 0};
    return {};
}

// A spreadsheet's serial day number in the format's form; nothing for a
// number no date is (before the epoch, after 9999).
std::optional<CellValue> SerialText(double serial, NumberFormat format, bool date1904) {
    using Is = NumberFormat::Is;
    // Negative, infinite and NaN serials are no dates, nor are serials from 2958466 on; the caller
    // then keeps the cell as a number.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return std::nullopt;
    // Rounding to whole seconds first means 0.99999999 days becomes day 1 at 00:00:00, not
    // 23:59:59 on day 0.
    const auto seconds = static_cast<std::int64_t>(std::llround(serial * 86400));
    // A duration keeps all its hours, so serial 1.5 gives "36:00:00", while a time of day keeps
    // only the part after the whole days.
    if (format.What == Is::Duration)
        return CellValue{ClockText(seconds), CellKind::Time};
    const std::int64_t day = seconds / 86400;
    const std::int64_t ofDay = seconds % 86400;
    if (format.What == Is::Time)
        return CellValue{ClockText(ofDay), CellKind::Time};
    std::string text;
    // In the 1904 system serial 0 is 1904-01-01. In the 1900 system serial 1 is 1900-01-01,
    // counted from 1899-12-31; from serial 61 on the base is a day earlier, so 61 is 1900-03-01
    // and the counted day 60 shifts no later date.
    if (date1904)
        text = CivilDate(*DaysOfCivil(1904, 1, 1) + day);
    else if (day == 0) // as Excel shows the day before its first
        text = "1900-01-00";
    else if (day == 60) // the 29th of February 1900 that Excel counts, as it shows it
        text = "1900-02-29";
    else
        text = CivilDate(*DaysOfCivil(1899, 12, day < 60 ? 31 : 30) + day);
    // Any fraction of a day adds the time even under a date-only format: serial 1.5 shown as Date
    // gives "1900-01-01 12:00:00".
    if (format.What == Is::DateTime || ofDay != 0)
        text += " " + ClockText(ofDay);
    return CellValue{std::move(text), CellKind::Date};
}

// A number's digits with zeros in front up to `width`; a number that is no
// whole number of its own as it is.
std::string Padded(std::string digits, int width) {
    // Only all-digit text is padded: "42" at width 5 gives "00042", while "-5", "4.2", an empty
    // text or a number already as wide come back unchanged.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return digits;
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return digits;
}

// ---- Office Open XML ----

// "BC12" -> column 54 (from 0); nothing without letters.
std::optional<std::size_t> ColumnOfReference(QStringView ref) {
    // The letters are read as a base-26 number with A as 1: "BC12" gives 2 × 26 + 3 = 55, then 54
    // from 0. Reading stops at the first non-capital, and a fifth letter gives nothing.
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
    // The reader must stand on the element's start; its name is kept so the loop stops at that
    // element's end, leaving the reader there for the caller.
    QString text;
    const QString end = xml.name().toString();
    // skip counts the open rPh elements, so any <t> inside a phonetic run, nested or not, is left
    // out.
    int skip = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"rPh")
            ++skip;
        else if (xml.isEndElement() && xml.name() == u"rPh")
            --skip;
        else if (xml.isStartElement() && xml.name() == u"t" && skip == 0) {
            // Each run is cut as soon as it is added, so between runs the text never stays more
            // than one character over the limit.
            text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            CutPastCellLimit(text);
        } else if (xml.isEndElement() && xml.name() == end)
            break;
    }
    return text;
}

// The texts cells name by number; one longer than a cell may hold is kept
// cut (CutPastCellLimit), to be refused where a cell names it.
std::vector<std::string> SharedStrings(ZipReader& zip, const std::string& path) {
    // Without a shared strings part the list is empty; a cell that names an index then reads as
    // empty and is dropped.
    std::vector<std::string> strings;
    if (!zip.Has(QStringLiteral("xl/sharedStrings.xml")))
        return strings;
    PartXml part(zip, QStringLiteral("xl/sharedStrings.xml"));
    QXmlStreamReader& xml = part.xml;
    std::int64_t held = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        // Every si is pushed, empty or not, so the vector's positions match the indexes that cells
        // give.
        if (!xml.isStartElement() || xml.name() != u"si")
            continue;
        strings.push_back(InlineText(xml).toStdString());
        // Each string is charged its std::string object as well as its characters, so many short
        // strings also reach the limit.
        held += static_cast<std::int64_t>(sizeof(std::string) + strings.back().size());
        if (held > SheetLimits::kMaxHeldBytes)
            throw Error(fmt::format("{}: its shared strings take more than {} MB.", path,
                                    SheetLimits::kMaxHeldBytes / (1024 * 1024)));
    }
    CheckXml(xml, path, "xl/sharedStrings.xml");
    return strings;
}

// What the workbook part says of the sheet to read.
struct Workbook {
    std::string SheetName;
    QString SheetPart;
    QString StylesPart;
    bool Date1904 = false;
};

// Targets are relative to xl/ unless they start with '/': "worksheets/sheet1.xml" becomes
// "xl/worksheets/sheet1.xml", "/xl/styles.xml" becomes "xl/styles.xml".
QString PartOfTarget(const QString& target) {
    return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
}

// The part of the sheet named `sheetName` (the first sheet for an empty
// name), the styles' part and the workbook's epoch.
Workbook XlsxWorkbook(ZipReader& zip, const std::string& path, const std::string& sheetName) {
    // Two passes: workbook.xml gives the epoch, the sheet names and the relationship id of the
    // chosen sheet; workbook.xml.rels then turns that id, and the styles relationship, into part
    // paths.
    Workbook book;
    QString id;
    std::vector<std::string> names;
    {
        PartXml xmlPart(zip, QStringLiteral("xl/workbook.xml"));
        QXmlStreamReader& xml = xmlPart.xml;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"workbookPr") {
                const QString epoch = Attribute(xml, u"date1904");
                book.Date1904 = epoch == u"1" || epoch == u"true";
            }
            if (xml.name() != u"sheet")
                continue;
            names.push_back(Attribute(xml, u"name").toStdString());
            // The first matching sheet is kept; every name is still collected so that a missing
            // sheet's error can list them all.
            if (id.isEmpty() && (sheetName.empty() || names.back() == sheetName)) {
                id = Attribute(xml, u"id");
                book.SheetName = names.back();
            }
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
    PartXml relsPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"));
    QXmlStreamReader& rels = relsPart.xml;
    while (!rels.atEnd()) {
        rels.readNext();
        if (!rels.isStartElement() || rels.name() != u"Relationship")
            continue;
        if (Attribute(rels, u"Id") == id)
            book.SheetPart = PartOfTarget(Attribute(rels, u"Target"));
        else if (Attribute(rels, u"Type").endsWith(u"/styles"))
            book.StylesPart = PartOfTarget(Attribute(rels, u"Target"));
    }
    CheckXml(rels, path, "xl/_rels/workbook.xml.rels");
    if (book.SheetPart.isEmpty())
        throw Error(fmt::format("{}: the sheet's part is not named in the workbook.", path));
    // With no styles relationship the usual path is tried; XlsxCellFormats treats a missing part
    // as no formats, so all numbers stay plain.
    if (book.StylesPart.isEmpty())
        book.StylesPart = QStringLiteral("xl/styles.xml");
    return book;
}

// The number format of each cell format (cellXfs), which a cell's "s" names.
std::vector<NumberFormat> XlsxCellFormats(ZipReader& zip, const std::string& path,
                                          const QString& part) {
    // Formats are indexed by each xf's position within cellXfs, which is what a cell's s attribute
    // counts.
    std::vector<NumberFormat> formats;
    if (!zip.Has(part))
        return formats;
    std::map<int, QString> codes;
    PartXml xmlPart(zip, part);
    QXmlStreamReader& xml = xmlPart.xml;
    // xf elements also sit under cellStyleXfs; the flag keeps those out so the positions line up.
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"numFmt") {
            // A custom code is found only if its numFmt came before the xf that uses it; a
            // repeated numFmtId keeps the last code, and an id with no code goes to the built-in
            // table.
            codes[Attribute(xml, u"numFmtId").toInt()] = Attribute(xml, u"formatCode");
        } else if (xml.isStartElement() && xml.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        } else if (inCellXfs && xml.isStartElement() && xml.name() == u"xf") {
            const int id = Attribute(xml, u"numFmtId").toInt();
            const auto code = codes.find(id);
            formats.push_back(code != codes.end() ? FormatOfCode(code->second)
                                                  : FormatOfBuiltIn(id));
        }
    }
    CheckXml(xml, path, part.toStdString().c_str());
    return formats;
}

// The formulas shared from one cell to others, by their "si".
using SharedFormulas = std::map<QString, QString>;

// The reader stands on a <c> start and is left at its end, so the caller's loop carries on after
// the cell. The t attribute decides how the value is read; the s style picks a number format only
// for numeric cells, and an out-of-range style reads as plain.
CellValue XlsxCell(QXmlStreamReader& xml, const std::vector<std::string>& shared,
                   const std::vector<NumberFormat>& formats, bool date1904,
                   SharedFormulas& formulas) {
    const QString type = Attribute(xml, u"t");
    bool styled = false;
    const std::size_t style = Attribute(xml, u"s").toUInt(&styled);
    if (type == u"inlineStr")
        return {InlineText(xml).toStdString(), CellKind::Text};
    QString value;
    bool hasValue = false;
    std::optional<QString> formula;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"v") {
            value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            hasValue = true;
        } else if (xml.isStartElement() && xml.name() == u"is") {
            value = InlineText(xml);
            hasValue = true;
        } else if (xml.isStartElement() && xml.name() == u"f") {
            // A shared formula with text stores it under its si; one with empty text takes what
            // that si stored, or nothing. The map lives for the whole sheet, so cells must be read
            // in file order.
            const QString si = Attribute(xml, u"si");
            const bool sharedFormula = Attribute(xml, u"t") == u"shared";
            QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            CutPastCellLimit(text);
            if (sharedFormula && !text.isEmpty())
                formulas[si] = text;
            else if (sharedFormula)
                text = formulas[si];
            formula = text;
        } else if (xml.isEndElement() && xml.name() == u"c") {
            break;
        }
    }
    // A formula without a cached value gives its text after "=" with the NoValue kind whatever t
    // says; with a value, the value wins.
    if (formula && !hasValue)
        return {"=" + formula->toStdString(), CellKind::NoValue};
    // An index that is not a number or is out of range gives an empty text, which RowCollector
    // drops like an empty cell.
    if (type == u"s") {
        bool ok = false;
        const qsizetype index = value.toLongLong(&ok);
        return {ok && index >= 0 && static_cast<std::size_t>(index) < shared.size()
                    ? shared[static_cast<std::size_t>(index)]
                    : std::string(),
                CellKind::Text};
    }
    if (type == u"b")
        return {value.trimmed() == u"1" ? "TRUE" : "FALSE", CellKind::Boolean};
    if (type == u"e")
        return {value.toStdString(), CellKind::Error};
    if (type == u"d") { // an ISO 8601 date (strict files)
        // "2024-03-01T00:00:00" becomes "2024-03-01", while "2024-03-01T08:15:00" becomes
        // "2024-03-01 08:15:00".
        QString text = value;
        text.replace(u'T', u' ');
        if (text.endsWith(QStringLiteral(" 00:00:00")))
            text.chop(9);
        return {text.toStdString(), CellKind::Date};
    }
    if (!type.isEmpty() && type != u"n")
        return {value.toStdString(), CellKind::Text}; // str: a formula's text
    // The normalised text serves plain and padded numbers; the date test below parses the raw
    // value, and padding is decided before it, so a padded format never becomes a date.
    const std::string number = PlainNumber(value.trimmed().toStdString());
    const NumberFormat format = styled && style < formats.size() ? formats[style] : NumberFormat{};
    if (format.What == NumberFormat::Is::Padded)
        return {Padded(number, format.Width), CellKind::Number};
    bool ok = false;
    const double serial = value.trimmed().toDouble(&ok);
    // A date or time format turns the serial into text only if it parses and SerialText accepts
    // it; otherwise the cell stays a number.
    if (format.What != NumberFormat::Is::Plain && ok)
        if (std::optional<CellValue> date = SerialText(serial, format, date1904))
            return *date;
    return {number, CellKind::Number};
}

// ---- OpenDocument ----

const QString kOfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
// OpenDocument names are matched by these URIs rather than by prefix, so a file that chooses other
// prefixes reads the same.
const QString kTableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kStyleNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kNumberNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");
const QString kCalcExtNs =
    QStringLiteral("urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0");

// Both the local name and the namespace must match, unlike Attribute; the first such attribute
// wins.
QString AttributeIn(const QXmlStreamReader& xml, const QString& ns, QStringView localName) {
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == localName && a.namespaceUri() == ns)
            return a.value().toString();
    return {};
}

// A missing, unparsable, zero or negative count is read as 1.
int RepeatCount(const QXmlStreamReader& xml, QStringView attribute) {
    bool ok = false;
    const int n = Attribute(xml, attribute).toInt(&ok);
    return ok && n > 0 ? n : 1;
}

// The zero-padding of cell styles: a style whose number style holds a
// whole number of at least N digits (number:min-integer-digits).
class OdsStyles {
public:
    // Takes a style element the reader stands on, and what is in it.
    void Take(QXmlStreamReader& xml) {
        // Fed every token in document order, it keeps state across calls: a number-style start
        // opens a style, a number inside it sets the width, and its end stores a width above 0
        // under the style's name. Each style:style records its data style and parent.
        if (xml.isStartElement() && xml.namespaceUri() == kNumberNs &&
            xml.name() == u"number-style") {
            numberStyle_ = AttributeIn(xml, kStyleNs, u"name");
            width_ = 0;
        } else if (xml.isStartElement() && xml.namespaceUri() == kNumberNs &&
                   xml.name() == u"number" && !numberStyle_.isEmpty()) {
            const int places = AttributeIn(xml, kNumberNs, u"decimal-places").toInt();
            const int digits = AttributeIn(xml, kNumberNs, u"min-integer-digits").toInt();
            const bool grouped = AttributeIn(xml, kNumberNs, u"grouping") == u"true";
            // Only a whole-number style without grouping pads: decimal-places 0 and
            // min-integer-digits 5 give 5; any decimals, grouping or a single digit give 0.
            width_ = places == 0 && !grouped && digits > 1 ? digits : 0;
        } else if (xml.isEndElement() && xml.namespaceUri() == kNumberNs &&
                   xml.name() == u"number-style") {
            if (width_ > 0)
                padOfNumberStyle_[numberStyle_] = width_;
            numberStyle_.clear();
        } else if (xml.isStartElement() && xml.namespaceUri() == kStyleNs &&
                   xml.name() == u"style") {
            // A later style of the same name replaces an earlier one, so content.xml's styles,
            // taken after styles.xml, win.
            cellStyles_[AttributeIn(xml, kStyleNs, u"name")] = {
                AttributeIn(xml, kStyleNs, u"data-style-name"),
                AttributeIn(xml, kStyleNs, u"parent-style-name")};
        }
    }

    // The digits a cell of the style is padded to; 0: none.
    int PadOf(QString style) const {
        // Walks from the cell style up its parents to the first that names a data style and
        // returns that style's width; an unknown style or a data style with no padding gives 0.
        // The bound of eight steps ends the walk even if parents name each other in a loop.
        for (int depth = 0; depth < 8 && !style.isEmpty(); ++depth) {
            const auto cell = cellStyles_.find(style);
            if (cell == cellStyles_.end())
                return 0;
            if (!cell->second.first.isEmpty()) {
                const auto pad = padOfNumberStyle_.find(cell->second.first);
                return pad == padOfNumberStyle_.end() ? 0 : pad->second;
            }
            style = cell->second.second;
        }
        return 0;
    }

private:
    std::map<QString, int> padOfNumberStyle_;
    std::map<QString, std::pair<QString, QString>> cellStyles_; // data style, parent
    QString numberStyle_;
    int width_ = 0;
};

// styles.xml may be absent; then only the automatic styles in content.xml are known.
void ReadOdsStyles(ZipReader& zip, const std::string& path, OdsStyles& styles) {
    if (!zip.Has(QStringLiteral("styles.xml")))
        return;
    PartXml xmlPart(zip, QStringLiteral("styles.xml"));
    QXmlStreamReader& xml = xmlPart.xml;
    while (!xml.atEnd()) {
        xml.readNext();
        styles.Take(xml);
    }
    CheckXml(xml, path, "styles.xml");
}

// The text of a <text:p>: spans, <text:s text:c="N"/>, tabs and line breaks.
void AppendParagraph(QXmlStreamReader& xml, QString& text) {
    // The reader stands on the <text:p> start, so depth begins at 1 and the loop ends on its
    // matching end, leaving the reader there; text inside nested spans is taken as it comes.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (text.size() > static_cast<qsizetype>(SheetLimits::kMaxCellBytes)) {
            // too long already: read to its end, take no more
            depth += xml.isStartElement() ? 1 : xml.isEndElement() ? -1 : 0;
        } else if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement()) {
            ++depth;
            // <text:s text:c="3"/> adds three spaces; a single element adds at most 1000.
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

// "of:=[.A1]*[$Sheet2.B2]" -> "=A1*$Sheet2.B2".
std::string FormulaText(QString formula) {
    // Trace for "of:=[.A1:.B2]+1": the prefix goes, then the bracketed reference loses its leading
    // dot and the dot after the colon, giving "=A1:B2+1".
    static const QRegularExpression kNamespace(QStringLiteral("^[a-z]+:(?==)"));
    static const QRegularExpression kReference(QStringLiteral("\\[([^\\[\\]]*)\\]"));
    // The lookahead keeps the "=" and matches only a prefix directly before it, so a formula with
    // no prefix is left alone.
    formula.remove(kNamespace);
    QString text;
    qsizetype from = 0;
    for (auto match = kReference.globalMatch(formula); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        QString reference = m.captured(1);
        reference.replace(QStringLiteral(":."), QStringLiteral(":"));
        if (reference.startsWith(u'.'))
            reference.remove(0, 1);
        text += formula.mid(from, m.capturedStart() - from) + reference;
        from = m.capturedEnd();
    }
    return (text + formula.mid(from)).toStdString();
}

// An error value as LibreOffice and Excel show it: "#N/A", "#DIV/0!", "Err:502".
bool IsErrorText(const QString& text) {
    static const QRegularExpression kError(
        QStringLiteral("^(#N/A|#NULL!|#DIV/0!|#VALUE!|#REF!|#NAME\\?|#NUM!|#SPILL!|#CALC!|"
                       "#GETTING_DATA|Err:\\d+)$"));
    // The whole text must match: "#N/A " with a trailing space, or "Err:" without digits, is
    // ordinary text.
    return kError.match(text).hasMatch();
}

// "2024-03-01T12:29:59.9999" -> "2024-03-01 12:30:00"; nothing for another text.
std::optional<std::string> OdsDate(const QString& value) {
    // Anchored only at the start, so anything after the seconds, such as a zone, is ignored; the
    // year may be negative or longer than four digits.
    static const QRegularExpression kDate(QStringLiteral(
        "^(-?\\d{4,})-(\\d\\d)-(\\d\\d)(?:T(\\d\\d):(\\d\\d):(\\d\\d(?:\\.\\d*)?))?"));
    const QRegularExpressionMatch m = kDate.match(value);
    if (!m.hasMatch())
        return std::nullopt;
    const std::optional<std::int64_t> days =
        DaysOfCivil(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!days)
        return std::nullopt;
    if (m.captured(4).isEmpty())
        return CivilDate(*days);
    // Seconds are rounded, which can carry into the next day: a time of 23:59:59.6 becomes
    // 00:00:00 on the following date.
    const std::int64_t seconds = *days * 86400 + m.captured(4).toInt() * 3600 +
                                 m.captured(5).toInt() * 60 +
                                 std::llround(m.captured(6).toDouble());
    // Floor division keeps dates before 1970 right: seconds -1 give day -1 and 86399 seconds into
    // it, "1969-12-31 23:59:59".
    const std::int64_t day = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    return CivilDate(day) + " " + ClockText(seconds - day * 86400);
}

// "PT12H30M00S", "-P1DT2H" -> "12:30:00", "-26:00:00"; nothing for another text.
std::optional<std::string> OdsTime(const QString& value) {
    static const QRegularExpression kDuration(QStringLiteral(
        "^(-)?P(?:(\\d+)D)?(?:T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+(?:\\.\\d*)?)S)?)?$"));
    const QRegularExpressionMatch m = kDuration.match(value);
    // The length test refuses "P", "-P" and "PT", which the pattern accepts though they name no
    // amount.
    if (!m.hasMatch() || value.size() < 3)
        return std::nullopt;
    // A day counts as 24 hours, so "P1DT2H" is 26 hours; fractional seconds round to the nearest.
    const std::int64_t seconds =
        m.captured(2).toLongLong() * 86400 + m.captured(3).toLongLong() * 3600 +
        m.captured(4).toLongLong() * 60 + std::llround(m.captured(5).toDouble());
    return ClockText(m.captured(1).isEmpty() ? seconds : -seconds);
}

// A cell the reader stands on; `pad`: the digits its style pads a number to.
CellValue OdsCell(QXmlStreamReader& xml, int pad) {
    // The attributes are read first because reading the paragraphs moves the reader off the start
    // element, whose attributes are then no longer available.
    const QString type = AttributeIn(xml, kOfficeNs, u"value-type");
    const QString value = AttributeIn(xml, kOfficeNs, u"value");
    const QString formula = AttributeIn(xml, kTableNs, u"formula");
    const bool error = AttributeIn(xml, kCalcExtNs, u"value-type") == u"error";
    std::optional<CellValue> typed;
    // A typed value comes from the stored attributes rather than the shown text, so a number
    // displayed with separators or a currency sign reads as its stored value; only a float is
    // padded.
    if (type == u"float" || type == u"percentage" || type == u"currency") {
        if (!value.isEmpty()) {
            std::string number = PlainNumber(value.toStdString());
            typed = CellValue{type == u"float" && pad > 0 ? Padded(number, pad) : number,
                              CellKind::Number};
        }
    } else if (type == u"boolean") {
        typed =
            CellValue{AttributeIn(xml, kOfficeNs, u"boolean-value") == u"true" ? "TRUE" : "FALSE",
                      CellKind::Boolean};
    } else if (type == u"date") {
        const QString date = AttributeIn(xml, kOfficeNs, u"date-value");
        if (std::optional<std::string> text = OdsDate(date))
            typed = CellValue{*text, CellKind::Date};
    } else if (type == u"time") {
        if (std::optional<std::string> text = OdsTime(AttributeIn(xml, kOfficeNs, u"time-value")))
            typed = CellValue{*text, CellKind::Time};
    }
    QString text;
    bool paragraphs = false;
    const QString end = xml.name().toString();
    // The paragraphs are read even when a typed value was found, so the reader ends on the cell's
    // end element for the caller; several paragraphs are joined with line breaks.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"p") {
            if (paragraphs)
                text += u'\n';
            paragraphs = true;
            AppendParagraph(xml, text);
            CutPastCellLimit(text);
        } else if (xml.isEndElement() && xml.name() == end) {
            break;
        }
    }
    if (typed)
        return *typed;
    // A formula cell is an error when calcext marks its value type as error, or when its string
    // result looks like one, such as "#DIV/0!".
    if (!formula.isEmpty() && (error || (type == u"string" && IsErrorText(text))))
        return {text.toStdString(), CellKind::Error};
    // A formula whose cell has no value type, or a non-string type with no shown text, has no
    // stored result, so its formula is kept as text with NoValue.
    if (!formula.isEmpty() && (type.isEmpty() || (type != u"string" && text.isEmpty())))
        return {FormulaText(formula), CellKind::NoValue};
    // A date or time whose value attribute could not be read keeps its shown text but still its
    // date or time kind.
    if (type == u"date" || type == u"time") // a value not read: the text shown
        return {text.toStdString(), type == u"date" ? CellKind::Date : CellKind::Time};
    return {text.toStdString(), CellKind::Text};
}

} // namespace

// Text without '.', 'e' or 'E' comes back as it is, as does anything strtod cannot read whole or
// that overflows. "1.5E+3" gives "1500", "12.0" gives "12", "0.30000000000000004" gives "0.3" at
// 15 significant digits, and "1e400" stays.
std::string PlainNumber(const std::string& stored) {
    if (stored.empty() || stored.find_first_of(".eE") == std::string::npos)
        return stored;
    char* end = nullptr;
    const double value = std::strtod(stored.c_str(), &end);
    if (end == stored.c_str() || *end != '\0' || !std::isfinite(value))
        return stored;
    // Whole values below 1e16 print as integers; the bound keeps the cast inside int64_t's range.
    if (std::fabs(value) < 1e16 && value == std::floor(value))
        return fmt::format("{}", static_cast<std::int64_t>(value));
    return fmt::format("{:.15g}", value);
}

// The shared strings, the workbook and the cell formats are read before the sheet part is opened,
// since any cell may need them.
Sheet ReadXlsx(const std::string& path, const std::string& sheetName) {
    ZipReader zip(path);
    if (!zip.Has(QStringLiteral("xl/workbook.xml")))
        throw Error(fmt::format("{}: not an XLSX workbook.", path));
    const std::vector<std::string> shared = SharedStrings(zip, path);
    const Workbook book = XlsxWorkbook(zip, path, sheetName);
    const std::vector<NumberFormat> formats = XlsxCellFormats(zip, path, book.StylesPart);
    SharedFormulas formulas;
    PartXml xmlPart(zip, book.SheetPart);
    QXmlStreamReader& xml = xmlPart.xml;
    RowCollector rows(path);
    rows.InSheet(book.SheetName);
    std::int64_t nextRow = 1;
    std::size_t nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"row") {
            bool ok = false;
            const qlonglong number = Attribute(xml, u"r").toLongLong(&ok);
            // A row without a usable r follows the previous one, because nextRow advances at each
            // row end: rows 1, 2 and an unnumbered one become 1, 2 and 3.
            nextRow = ok && number > 0 ? number : nextRow;
            rows.StartRow(nextRow);
            nextColumn = 0;
        } else if (xml.isEndElement() && xml.name() == u"row") {
            rows.EndRow();
            ++nextRow;
        } else if (xml.isStartElement() && xml.name() == u"c") {
            // Likewise a cell without a column letter takes the column after the previous cell,
            // starting from 0 in each row.
            const std::size_t column = ColumnOfReference(Attribute(xml, u"r")).value_or(nextColumn);
            rows.Cell(column, XlsxCell(xml, shared, formats, book.Date1904, formulas));
            nextColumn = column + 1;
        }
    }
    CheckXml(xml, path, book.SheetPart.toStdString().c_str());
    return SheetFromRows(rows.Take());
}

// Styles come from styles.xml and then from the automatic styles content.xml holds before its
// first table; only the chosen table's rows are read, and reading stops at its end, so later
// sheets are never parsed.
Sheet ReadOds(const std::string& path, const std::string& sheetName) {
    ZipReader zip(path);
    if (!zip.Has(QStringLiteral("content.xml")))
        throw Error(fmt::format("{}: not an OpenDocument spreadsheet.", path));
    OdsStyles styles;
    ReadOdsStyles(zip, path, styles);
    PartXml xmlPart(zip, QStringLiteral("content.xml"));
    QXmlStreamReader& xml = xmlPart.xml;
    RowCollector rows(path);
    std::vector<std::string> names;
    std::vector<QString> columnStyles; // the sheet's columns' default cell styles
    bool inSheet = false;
    bool done = false;
    // Counts open table elements, since a table can sit inside a cell; only rows at depth 1 belong
    // to the sheet.
    int tableDepth = 0;
    std::int64_t nextRow = 1;
    std::size_t column = 0;
    int rowCopies = 1;
    while (!xml.atEnd() && !done) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"table") {
            ++tableDepth;
            if (tableDepth == 1) {
                names.push_back(Attribute(xml, u"name").toStdString());
                inSheet = sheetName.empty() || names.back() == sheetName;
                if (inSheet)
                    rows.InSheet(names.back());
            }
        } else if (xml.isEndElement() && xml.name() == u"table") {
            // The end of the chosen sheet's outer table stops the loop; the end of any other table
            // only lowers the depth.
            done = --tableDepth == 0 && inSheet;
        } else if (tableDepth == 0) {
            styles.Take(xml); // the automatic styles before the body
        } else if (!inSheet || tableDepth != 1) {
            continue;
        } else if (xml.isStartElement() && xml.name() == u"table-column") {
            const QString style = AttributeIn(xml, kTableNs, u"default-cell-style-name");
            const int copies = RepeatCount(xml, u"number-columns-repeated");
            // Column styles are kept only up to kMaxColumns + 1 entries, so a huge repeat count
            // over trailing columns takes no more memory.
            for (int i = 0; i < copies && columnStyles.size() <= SheetLimits::kMaxColumns; ++i)
                columnStyles.push_back(style);
        } else if (xml.isStartElement() && xml.name() == u"table-row") {
            rowCopies = RepeatCount(xml, u"number-rows-repeated");
            rows.StartRow(nextRow);
            column = 0;
        } else if (xml.isEndElement() && xml.name() == u"table-row") {
            // Empty rows repeated (to the sheet's end, often) only count.
            rows.EndRow(rows.RowEmpty() ? 1 : rowCopies);
            // nextRow counts every repeat, empty or not, so rows after a run of blank rows keep
            // their numbers.
            nextRow += rowCopies;
        } else if (xml.isStartElement() &&
                   (xml.name() == u"table-cell" || xml.name() == u"covered-table-cell")) {
            // A repeated cell is read once and placed in each of its columns; an empty one only
            // moves the column on, so blank repeats to the sheet's right edge cost nothing.
            const int copies = RepeatCount(xml, u"number-columns-repeated");
            QString style = AttributeIn(xml, kTableNs, u"style-name");
            // A cell with no style of its own takes its column's default cell style, which may
            // decide its zero padding.
            if (style.isEmpty() && column < columnStyles.size())
                style = columnStyles[column];
            const CellValue cell = OdsCell(xml, styles.PadOf(style));
            if (!cell.Text.empty())
                for (int i = 0; i < copies; ++i) // Cell refuses past the last column
                    rows.Cell(column + static_cast<std::size_t>(i), cell);
            column += static_cast<std::size_t>(copies);
        }
    }
    CheckXml(xml, path, "content.xml");
    // The chosen table's end was never reached: either no table had the asked name or the file
    // held no table at all.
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
