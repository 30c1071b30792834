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
#include <new>
#include <optional>
#include <vector>

namespace tillora {

namespace {

constexpr char kQuote = '"';
constexpr char kDelimiter = ';';
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string TooLargeMessage(const std::string& path) {
    return fmt::sprintf("The file \"%s\" is larger than %d MB: it is not a table file.", path,
                        static_cast<int>(TableFile::kMaxFileSize / (1024 * 1024)));
}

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

// The lines of a file, blank ones skipped, and the number of the last one.
class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line that holds anything; it stays valid until the next call.
    virtual bool Next(std::string_view& line) = 0;
    // The line number (from 1) of the last line Next gave.
    virtual int Number() const = 0;
};

// A line end that ends a line of the count: LF, and CR but in CR LF.
bool CountsALine(char c, std::optional<char> next) {
    return c == '\n' || (c == '\r' && next != '\n');
}

class LineReader : public LineSource {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool Next(std::string_view& line) override {
        for (; pos_ < text_.size() && IsLineEnd(text_[pos_]); ++pos_)
            if (CountsALine(text_[pos_], pos_ + 1 == text_.size()
                                             ? std::nullopt
                                             : std::optional<char>(text_[pos_ + 1])))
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
    int Number() const override { return number_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 1;
};

// The lines of a file read a block at a time, as LineReader gives those of
// its whole text; only the line being read is held whole.
class FileLines : public LineSource {
public:
    FileLines(QFile& file, const std::string& path) : file_(file), path_(path) {}

    bool Next(std::string_view& line) override {
        for (;;) {
            if (pos_ == buffer_.size() && !Fill())
                return false;
            const char c = buffer_[pos_];
            if (!IsLineEnd(c))
                break;
            if (c == '\r' && pos_ + 1 == buffer_.size() && Fill())
                continue; // a CR at the block's end: what follows it says how it counts
            if (CountsALine(c, pos_ + 1 == buffer_.size() ? std::nullopt
                                                          : std::optional<char>(buffer_[pos_ + 1])))
                ++number_;
            ++pos_;
        }
        std::size_t end = pos_;
        for (;;) {
            while (end < buffer_.size() && !IsLineEnd(buffer_[end]))
                ++end;
            if (end < buffer_.size())
                break;
            const std::size_t read = end - pos_;
            if (!Fill())
                break;
            end = pos_ + read;
        }
        line = std::string_view(buffer_).substr(pos_, end - pos_);
        pos_ = end;
        return true;
    }
    int Number() const override { return number_; }
    std::int64_t BytesRead() const { return read_; }

private:
    // Reads another block after what is left of the last; false at the end.
    bool Fill() {
        buffer_.erase(0, pos_);
        pos_ = 0;
        const std::size_t kept = buffer_.size();
        buffer_.resize(kept + TableFile::kReadBlock);
        const qint64 got = file_.read(buffer_.data() + kept, TableFile::kReadBlock);
        buffer_.resize(kept + static_cast<std::size_t>(std::max<qint64>(got, 0)));
        if (got < 0)
            throw Error(fmt::sprintf("Cannot open file \"%s\". %s", path_,
                                     file_.errorString().toStdString()));
        read_ += got;
        if (read_ > TableFile::kMaxFileSize)
            throw Error(TooLargeMessage(path_));
        return got > 0;
    }

    QFile& file_;
    const std::string& path_;
    std::string buffer_;
    std::size_t pos_ = 0;
    int number_ = 1;
    std::int64_t read_ = 0;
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

// The runs of bytes beyond ASCII in `text`, each followed by a blank. The
// encoding guess judges only those runs, and quotes, delimiters, escapes
// and line ends are ASCII, so the runs of a file's lines or of a table's
// texts are judged as the whole file would be.
void AppendNonAsciiRuns(std::string_view text, std::string& runs) {
    bool inRun = false;
    for (char c : text) {
        const bool high = static_cast<unsigned char>(c) >= 0x80;
        if (high)
            runs += c;
        else if (inRun)
            runs += ' ';
        inRun = high;
    }
    if (inRun)
        runs += ' ';
}

// Whether a text the tool writes would be read as anything but Windows-1251.
bool ReadsAsUtf8(std::string_view text) {
    return cp1251::GuessEncoding(text).Reading != cp1251::EncodingGuess::Is::Cp1251;
}

std::string TooManyRowsMessage() {
    return fmt::format("The file has more than {} rows: no table holds so many.",
                       TableFile::kMaxFileRows);
}

// Counts the data lines first, so that a file past the limit is refused
// before its rows take memory.
void CheckRowCount(std::string_view text) {
    LineReader lines(text);
    std::string_view line;
    std::int64_t count = -1; // the header is no row
    while (lines.Next(line))
        if (++count > TableFile::kMaxFileRows)
            throw Error(TooManyRowsMessage());
}

void ReadRows(MemTable& table, LineSource& lines, bool utf8) {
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
    std::int64_t rows = 0;
    while (lines.Next(line)) {
        if (++rows > TableFile::kMaxFileRows) // a file that grew since it was counted
            throw Error(TooManyRowsMessage());
        try {
            table.Append();
            filler.Fill(line);
            table.Post();
        } catch (const Error& error) {
            throw ERowRefused(error.what(), lines.Number());
        }
    }
}

// Replaces the table's rows by what `read` puts in, under one reset; a
// refusal keeps the rows before it.
template <typename Read> void ReplaceRows(MemTable& table, Read read) {
    struct Suspended {
        MemTable& table;
        explicit Suspended(MemTable& t) : table(t) { table.DisableControls(); }
        ~Suspended() { table.EnableControls(); }
    } suspended(table);
    try {
        table.EmptyTable();
        read();
    } catch (...) {
        table.Cancel(); // the refused row; the rows before it stay
        if (table.Active())
            table.First();
        throw;
    }
    table.First();
}

// A regular file read twice a block at a time: first its encoding found
// out and its rows counted, then its rows read; never held whole.
void ReadFileRows(MemTable& table, QFile& file, const std::string& path) {
    const QByteArray first = file.read(static_cast<qint64>(kUtf8Bom.size()));
    bool utf8 =
        std::string_view(first.constData(), static_cast<std::size_t>(first.size())) == kUtf8Bom;
    const qint64 start = utf8 ? static_cast<qint64>(kUtf8Bom.size()) : 0;
    const auto rewind = [&] {
        if (!file.seek(start))
            throw Error(fmt::sprintf("Cannot open file \"%s\". %s", path,
                                     file.errorString().toStdString()));
    };
    rewind();
    std::int64_t size = 0;
    {
        FileLines lines(file, path);
        std::string runs;
        std::string_view line;
        std::int64_t count = -1; // the header is no row
        while (lines.Next(line)) {
            if (++count > TableFile::kMaxFileRows)
                throw Error(TooManyRowsMessage());
            if (!utf8)
                AppendNonAsciiRuns(line, runs);
        }
        size = lines.BytesRead();
        if (!utf8) {
            const cp1251::EncodingGuess guess = cp1251::GuessEncoding(runs);
            if (guess.Reading == cp1251::EncodingGuess::Is::Utf8WithStrayBytes) {
                // Its lines are told from the whole text, read once more.
                runs = {};
                rewind();
                const QByteArray text = file.read(TableFile::kMaxFileSize);
                utf8 = IsUtf8File(
                    std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
            } else {
                utf8 = guess.Reading == cp1251::EncodingGuess::Is::Utf8;
            }
        }
    }
    rewind();
    FileLines lines(file, path);
    ReadRows(table, lines, utf8);
    if (lines.BytesRead() != size)
        throw Error(fmt::sprintf("The file \"%s\" changed while it was read.", path));
}

// The file's text for the table, given to `put` in parts of whole lines.
template <typename Put> void WriteParts(const MemTable& table, Put put) {
    const std::vector<FieldDef>& fields = table.FieldDefs();
    // Texts whose Windows-1251 bytes all pair into UTF-8 of characters that
    // code page holds ("РљР°" is D0 9A D0 B0, "Ка" in UTF-8) would read back
    // as other texts. Such a file is written as UTF-8 with its byte-order
    // mark, which reads back to the same bytes.
    std::string runs;
    for (const FieldDef& def : fields)
        if (def.InFile)
            AppendNonAsciiRuns(def.Name, runs);
    for (int row = 0; row < table.RecordCount(); ++row)
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (const Value& value = table.RowValue(row, static_cast<int>(f));
                fields[f].InFile && value.IsString())
                AppendNonAsciiRuns(value.StringView(), runs);
    const bool utf8 = ReadsAsUtf8(runs);
    runs = {};
    if (utf8)
        put(kUtf8Bom);
    std::string out;
    const auto flush = [&] {
        if (utf8)
            put(cp1251::ToUtf8(out));
        else
            put(out);
        out.clear();
    };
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
        if (out.size() >= TableFile::kReadBlock)
            flush();
    }
    flush();
}

} // namespace

std::string TableFile::Write(const MemTable& table) {
    std::string text;
    WriteParts(table, [&](std::string_view part) { text += part; });
    return text;
}

void TableFile::Read(MemTable& table, std::string_view text) {
    ReplaceRows(table, [&] {
        const bool utf8 = IsUtf8File(text);
        if (text.starts_with(kUtf8Bom))
            text.remove_prefix(kUtf8Bom.size());
        CheckRowCount(text);
        LineReader lines(text);
        ReadRows(table, lines, utf8);
    });
}

void TableFile::Save(const MemTable& table, const std::string& path,
                     std::chrono::milliseconds deadline) {
    const QFileInfo target(QString::fromStdString(path));
    if (target.exists() && !target.isFile() && !target.isDir()) {
        WriteToDevice(Write(table), path, deadline);
        return;
    }
    WholeFileWriter file(path);
    WriteParts(table, [&](std::string_view part) { file.Write(part); });
    file.Commit();
}

void TableFile::Load(MemTable& table, const std::string& path) {
    QFile file(QString::fromStdString(path));
    auto fail = [&] {
        return Error(
            fmt::sprintf("Cannot open file \"%s\". %s", path, file.errorString().toStdString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw fail();
    if (!file.isSequential()) {
        if (file.size() > kMaxFileSize)
            throw Error(TooLargeMessage(path));
        ReplaceRows(table, [&] { ReadFileRows(table, file, path); });
        return;
    }
    // A device or a pipe may never end: read no more than a table file can hold.
    QByteArray data = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw fail();
    if (data.size() > kMaxFileSize)
        throw Error(TooLargeMessage(path));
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
    } catch (const std::bad_alloc&) {
        throw Error(fmt::format("{}: there is not enough memory to load it.", path));
    }
}

} // namespace tillora
