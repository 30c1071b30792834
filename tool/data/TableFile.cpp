#include "tool/data/TableFile.h"

#include "common/Cp1251.h"
#include "tool/data/DeviceFile.h"
#include "tool/data/Error.h"
#include "tool/data/MemTable.h"
#include "tool/data/RegisterText.h"
#include "tool/data/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace tillora {

namespace {

constexpr char kQuote = '"';
constexpr char kDelimiter = ';';
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string TooManyFieldsMessage() {
    return fmt::format("The line has more than {} fields: no table has so many.",
                       TableFile::kMaxLineFields);
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

// `text` in quote characters, a quote character doubled; with `escape`
// also "%", CR, LF and NUL as "%%", "%c", "%n" and "%0".
void AppendQuoted(std::string& out, std::string_view text, bool escape) {
    out += kQuote;
    for (char c : text) {
        if (c == kQuote) {
            out += "\"\"";
        } else if (escape && (c == '%' || c == '\r' || c == '\n' || c == '\0')) {
            out += '%';
            out += c == '%' ? '%' : c == '\r' ? 'c' : c == '\n' ? 'n' : '0';
        } else {
            out += c;
        }
    }
    out += kQuote;
}

std::optional<char> PercentSequence(char c) {
    switch (c) {
    case '%':
        return '%';
    case 'c':
        return '\r';
    case 'n':
        return '\n';
    case '0':
        return '\0';
    default:
        return std::nullopt;
    }
}

void DecodePercent(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::optional<char> decoded;
        if (text[i] == '%' && i + 1 < text.size())
            decoded = PercentSequence(text[i + 1]);
        if (decoded) {
            out += *decoded;
            ++i;
        } else {
            out += text[i]; // a "%" before any other character stays, and so does that character
        }
    }
}

// Values of one line: a quoted value runs to the next single quote
// character (a doubled one stands for one), and anything up to and with the
// next ";" after it is skipped; an unquoted value runs to the next ";".
class LineSplitter {
public:
    explicit LineSplitter(std::string_view line) : line_(line) {}

    bool Next(std::string_view& value, bool& quoted) {
        if (pos_ >= line_.size())
            return false;
        quoted = line_[pos_] == kQuote;
        if (!quoted) {
            std::size_t end = line_.find(kDelimiter, pos_);
            if (end == std::string_view::npos)
                end = line_.size();
            value = line_.substr(pos_, end - pos_);
            pos_ = end + 1;
            return true;
        }
        std::size_t start = ++pos_;
        bool doubled = false;
        std::size_t end = line_.size();
        for (std::size_t i = start; i < line_.size(); ++i) {
            if (line_[i] != kQuote)
                continue;
            if (i + 1 < line_.size() && line_[i + 1] == kQuote) {
                doubled = true;
                ++i;
                continue;
            }
            end = i;
            break;
        }
        if (doubled) {
            unquoted_.clear();
            for (std::size_t i = start; i < end; ++i) {
                unquoted_ += line_[i];
                if (line_[i] == kQuote)
                    ++i;
            }
            value = unquoted_;
        } else {
            value = line_.substr(start, end - start);
        }
        std::size_t delimiter = end < line_.size() ? line_.find(kDelimiter, end) : end;
        pos_ = delimiter == std::string_view::npos ? line_.size() : delimiter + 1;
        return true;
    }

private:
    std::string_view line_;
    std::size_t pos_ = 0;
    std::string unquoted_;
};

class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool Next(std::string_view& line) {
        for (; pos_ < text_.size() && IsLineEnd(text_[pos_]); ++pos_)
            if (text_[pos_] == '\n' ||
                (text_[pos_] == '\r' && (pos_ + 1 == text_.size() || text_[pos_ + 1] != '\n')))
                ++number_;
        if (pos_ >= text_.size())
            return false;
        std::size_t end = pos_;
        while (end < text_.size() && !IsLineEnd(text_[end]))
            ++end;
        line = text_.substr(pos_, end - pos_);
        pos_ = end;
        return true;
    }
    // The line number (from 1) of the last line Next gave.
    int Number() const { return number_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 1;
};

// Fills the row being inserted from one data line.
class RowFiller {
public:
    RowFiller(MemTable& table, std::vector<int> columns, bool utf8)
        : table_(table), columns_(std::move(columns)),
          filled_(static_cast<std::size_t>(table.FieldCount())), utf8_(utf8) {}

    void Fill(std::string_view line) {
        std::fill(filled_.begin(), filled_.end(), false);
        LineSplitter values(line);
        std::string_view value;
        bool quoted = false;
        for (std::size_t column = 0; column < columns_.size() && values.Next(value, quoted);
             ++column) {
            int field = columns_[column];
            if (field < 0)
                continue;
            Set(field, value, quoted);
            filled_[static_cast<std::size_t>(field)] = true;
        }
        for (std::size_t count = columns_.size(); values.Next(value, quoted);)
            if (++count > TableFile::kMaxLineFields)
                throw Error(TooManyFieldsMessage());
        // Defaults an insert handler gave are not the file's: what no column
        // gives stays empty.
        for (std::size_t field = 0; field < filled_.size(); ++field)
            if (!filled_[field])
                table_.Fields(static_cast<int>(field)).Clear();
    }

private:
    void Set(int index, std::string_view value, bool quoted) {
        Field field = table_.Fields(index);
        if (value.empty() && !quoted) {
            field.Clear();
            return;
        }
        switch (field.Def().Type) {
        case FieldType::String:
            DecodePercent(value, text_);
            if (utf8_)
                text_ = TextFromUtf8(field.Name(), text_);
            field.SetText(text_);
            break;
        case FieldType::Boolean:
            field.SetAsBoolean(value == "True");
            break;
        default:
            field.SetText(value);
        }
    }

    MemTable& table_;
    std::vector<int> columns_; // field of each column, -1 for none
    std::vector<bool> filled_;
    bool utf8_;
    std::string text_;
};

// The format is Windows-1251. A file is taken as UTF-8 only when that is the
// better reading (cp1251::GuessEncoding): it has the byte-order mark, or it
// decodes as UTF-8 of characters people write. Otherwise a Windows-1251 text
// whose bytes happen to pair into UTF-8 ("Я№" is DF B9, U+07F9 NKo) would be
// read as characters no register holds. A file that is such UTF-8 but for a
// few bytes is refused at their lines: taken as Windows-1251, every letter of
// it would be another.
bool IsUtf8File(std::string_view text) {
    if (text.starts_with(kUtf8Bom))
        return true;
    const cp1251::EncodingGuess guess = cp1251::GuessEncoding(text);
    if (guess.Reading == cp1251::EncodingGuess::Is::Utf8WithStrayBytes) {
        const cp1251::StrayBytesReport stray = cp1251::ReportStrayBytes(text, guess);
        throw ERowRefused(stray.Message, stray.Line);
    }
    return guess.Reading == cp1251::EncodingGuess::Is::Utf8;
}

// Whether a text the tool writes would be read as anything but Windows-1251.
bool ReadsAsUtf8(std::string_view text) {
    return cp1251::GuessEncoding(text).Reading != cp1251::EncodingGuess::Is::Cp1251;
}

// Counts the data lines first, so that a file past the limit is refused
// before its rows take memory.
void CheckRowCount(std::string_view text) {
    LineReader lines(text);
    std::string_view line;
    std::int64_t count = -1; // the header is no row
    while (lines.Next(line))
        if (++count > TableFile::kMaxFileRows)
            throw Error(fmt::format("The file has more than {} rows: no table holds so many.",
                                    TableFile::kMaxFileRows));
}

void ReadRows(MemTable& table, std::string_view text) {
    const bool utf8 = IsUtf8File(text);
    if (text.starts_with(kUtf8Bom))
        text.remove_prefix(kUtf8Bom.size());
    CheckRowCount(text);
    LineReader lines(text);
    std::string_view line;
    if (!lines.Next(line))
        return;
    std::vector<int> columns;
    LineSplitter header(line);
    std::string_view name;
    bool quoted = false;
    while (header.Next(name, quoted)) {
        if (columns.size() == TableFile::kMaxLineFields)
            throw ERowRefused(TooManyFieldsMessage(), lines.Number());
        const int field = table.FindField(name);
        columns.push_back(field >= 0 && table.FieldDefAt(field).InFile ? field : -1);
    }
    RowFiller filler(table, std::move(columns), utf8);
    while (lines.Next(line)) {
        try {
            table.Append();
            filler.Fill(line);
            table.Post();
        } catch (const Error& error) {
            throw ERowRefused(error.what(), lines.Number());
        }
    }
}

} // namespace

std::string TableFile::Write(const MemTable& table) {
    const std::vector<FieldDef>& fields = table.FieldDefs();
    std::string out;
    out.reserve(static_cast<std::size_t>(table.RecordCount() + 1) * (fields.size() * 12 + 2));
    for (const FieldDef& def : fields) {
        if (!def.InFile)
            continue;
        AppendQuoted(out, def.Name, false);
        out += kDelimiter;
    }
    out += "\r\n";
    for (int row = 0; row < table.RecordCount(); ++row) {
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (!fields[f].InFile)
                continue;
            const Value& value = table.RowValue(row, static_cast<int>(f));
            if (value.IsString()) {
                // An empty text is written as nothing, as a null is, and
                // reads back as an empty field.
                if (!value.StringView().empty())
                    AppendQuoted(out, value.StringView(), true);
            } else if (!value.IsNull()) {
                out += kQuote;
                value.AppendText(out); // digits, ".", "-", "True" or "False"
                out += kQuote;
            }
            out += kDelimiter;
        }
        out += "\r\n";
    }
    // Texts whose Windows-1251 bytes all pair into UTF-8 of characters that
    // code page holds ("РљР°" is D0 9A D0 B0, "Ка" in UTF-8) would read back
    // as other texts. Such a file is written as UTF-8 with its byte-order
    // mark, which reads back to the same bytes.
    if (ReadsAsUtf8(out))
        return std::string(kUtf8Bom) + cp1251::ToUtf8(out);
    return out;
}

void TableFile::Read(MemTable& table, std::string_view text) {
    struct Suspended {
        MemTable& table;
        explicit Suspended(MemTable& t) : table(t) { table.DisableControls(); }
        ~Suspended() { table.EnableControls(); }
    } suspended(table);
    try {
        table.EmptyTable();
        ReadRows(table, text);
    } catch (...) {
        table.Cancel(); // the refused row; the rows before it stay
        if (table.Active())
            table.First();
        throw;
    }
    table.First();
}

void TableFile::Save(const MemTable& table, const std::string& path,
                     std::chrono::milliseconds deadline) {
    std::string text = Write(table);
    const QFileInfo target(QString::fromStdString(path));
    if (target.exists() && !target.isFile() && !target.isDir()) {
        WriteToDevice(text, path, deadline);
        return;
    }
    SaveWholeFile(path, text);
}

void TableFile::Load(MemTable& table, const std::string& path) {
    QFile file(QString::fromStdString(path));
    auto fail = [&] {
        return Error(
            fmt::sprintf("Cannot open file \"%s\". %s", path, file.errorString().toStdString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw fail();
    // A device or a pipe may never end: read no more than a table file can hold.
    QByteArray data = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw fail();
    if (data.size() > kMaxFileSize)
        throw Error(fmt::sprintf("The file \"%s\" is larger than %d MB: it is not a table file.",
                                 path, static_cast<int>(kMaxFileSize / (1024 * 1024))));
    file.close();
    Read(table, std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
}

void TableFile::LoadNamingThePlace(MemTable& table, const std::string& path) {
    try {
        Load(table, path);
    } catch (const ERowRefused& e) {
        throw Error(fmt::format("{}, line {}: {}", path, e.Line(), e.what()));
    } catch (const Error& e) {
        throw Error(fmt::format("{}: {}", path, e.what()));
    }
}

} // namespace tillora
