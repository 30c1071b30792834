/*
 * Keeps one file per register page under the user's state folder, holding the page's rows and when
 * they were saved. It also compares a table read from a file with that state, row by row. Remember
 * writes a marker line with the UTC time, then TableFile's text; Recall reads both back, returning
 * nothing when no file exists, and Forget removes the file. CompareRows pairs rows by the text of
 * the key field. Values count as equal when their texts match or, for number fields, when they
 * round to the same ten-thousandth.
 */
#include "tool/exchange/LastKnownState.h"

#include "tool/data/Error.h"
#include "tool/data/TableFile.h"
#include "tool/data/WholeFile.h"
#include "tool/exchange/ColumnMatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace tillora {

namespace {

// Recall refuses a file not starting with this line; the ISO time and a CRLF follow it.
constexpr std::string_view kFirstLine = "# Tillora: the ECR's rows as of ";

// A name part that is safe as a file name: letters, digits, ".", "-", else "_".
std::string SafePart(const std::string& text) {
    // "pos 1/2" becomes "pos_1_2"; an empty text becomes "_", so no part of the path is empty.
    std::string out;
    for (char c : text)
        out += (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-') ? c : '_';
    return out.empty() ? "_" : out;
}

std::string KeyText(const MemTable& table, int row, int keyField) {
    return table.RowValue(row, keyField).AsText();
}

// A price written "1.2" and read back "1.20" is the same price.
std::optional<std::int64_t> TenThousandths(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // The end check requires the whole text to be a number, so "1.2x" is refused; the 1e14 bound
    // keeps value * 10000 at most 1e18, within std::int64_t.
    const double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value) || std::fabs(value) > 1e14)
        return std::nullopt;
    // "1.2" and "1.20" both give 12000.
    return std::llround(value * 10000);
}

bool SameValue(const FieldDef& def, const Value& a, const Value& b) {
    const std::string ta = a.AsText();
    const std::string tb = b.AsText();
    if (ta == tb) // a null and an empty text are the same nothing
        return true;
    // IsNumberText decides by the field's name whether values are compared as amounts; other
    // fields match only by text.
    if (!IsNumberText(def.Name))
        return false;
    const auto na = TenThousandths(ta);
    return na && na == TenThousandths(tb);
}

} // namespace

std::string ToolStateFolder() {
    // XDG_STATE_HOME counts only when it is an absolute path; otherwise ~/.local/state is used.
    const char* state = std::getenv("XDG_STATE_HOME");
    QString base;
    if (state != nullptr && QDir::isAbsolutePath(QString::fromLocal8Bit(state)))
        base = QString::fromLocal8Bit(state);
    else
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return (base + QStringLiteral("/tillora")).toStdString();
}

std::string LastKnownState::Folder() {
    return ToolStateFolder() + "/last-known";
}

std::string LastKnownState::PathOf(const RegisterPlace& place) {
    return fmt::format("{}/{}_{}_ecr{}/{}.csv", Folder(), SafePart(place.Server), place.Port,
                       place.Ecr, SafePart(place.Page));
}

void LastKnownState::Remember(const RegisterPlace& place, const MemTable& table,
                              const QDateTime& when) {
    const std::string path = PathOf(place);
    if (!QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath()))
        throw Error(fmt::format("Cannot create the folder of \"{}\".", path));
    // The time is kept in UTC, so Recall reads the same moment in any time zone.
    const std::string text = std::string(kFirstLine) +
                             when.toUTC().toString(Qt::ISODate).toStdString() + "\r\n" +
                             TableFile::Write(table);
    SaveWholeFile(path, text);
}

std::optional<QDateTime> LastKnownState::Recall(const RegisterPlace& place, MemTable& table) {
    const std::string path = PathOf(place);
    QFile file(QString::fromStdString(path));
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            fmt::format("Cannot open file \"{}\". {}", path, file.errorString().toStdString()));
    // Reads no more than kMaxFileSize + 1 bytes.
    const QByteArray data = file.read(TableFile::kMaxFileSize + 1);
    const std::string_view text(data.constData(), static_cast<std::size_t>(data.size()));
    const std::size_t lineEnd = text.find("\r\n");
    QDateTime when;
    if (text.starts_with(kFirstLine) && lineEnd != std::string_view::npos)
        when = QDateTime::fromString(
            QString::fromLatin1(text.substr(kFirstLine.size(), lineEnd - kFirstLine.size())),
            Qt::ISODate);
    // A missing marker, a missing CRLF or an unreadable time all end here, so lineEnd is only used
    // below where it was found.
    if (!when.isValid())
        throw Error(fmt::format("{}: not a remembered state of a register.", path));
    try {
        TableFile::Read(table, text.substr(lineEnd + 2));
    } catch (const Error& e) {
        throw Error(fmt::format("{}: {}", path, e.what()));
    }
    return when;
}

void LastKnownState::Forget(const RegisterPlace& place) {
    // The result of remove is ignored, so forgetting a state that has no file is no error.
    QFile::remove(QString::fromStdString(PathOf(place)));
}

bool SameRow(const MemTable& a, int rowA, const MemTable& b, int rowB) {
    if (a.FieldCount() != b.FieldCount())
        return false;
    for (int field = 0; field < a.FieldCount(); ++field)
        if (!SameValue(a.FieldDefAt(field), a.RowValue(rowA, field), b.RowValue(rowB, field)))
            return false;
    return true;
}

RowChanges CompareRows(const MemTable& file, const MemTable& state, int keyField) {
    std::unordered_map<std::string, int> stateRows;
    // emplace keeps the first row of a repeated key, so a later state row with that key is never
    // matched and is reported missing.
    for (int row = 0; row < state.RecordCount(); ++row)
        stateRows.emplace(KeyText(state, row, keyField), row);
    RowChanges changes;
    std::vector<bool> inFile(static_cast<std::size_t>(state.RecordCount()), false);
    for (int row = 0; row < file.RecordCount(); ++row) {
        const auto at = stateRows.find(KeyText(file, row, keyField));
        // A file row whose key the state lacks, or any row when the field counts differ, counts as
        // changed; a found key still marks its state row as seen.
        bool same = at != stateRows.end() && file.FieldCount() == state.FieldCount();
        if (at != stateRows.end())
            inFile[static_cast<std::size_t>(at->second)] = true;
        same = same && SameRow(file, row, state, at->second);
        if (same)
            ++changes.Unchanged;
        else
            changes.Changed.push_back(row);
    }
    // State rows that no file row matched by key are missing from the file.
    for (int row = 0; row < state.RecordCount(); ++row)
        if (!inFile[static_cast<std::size_t>(row)])
            changes.Missing.push_back(row);
    return changes;
}

std::vector<int> SampleRows(int total, int count) {
    std::vector<int> rows;
    if (total <= 0 || count <= 0)
        return rows;
    if (count >= total) {
        for (int row = 0; row < total; ++row)
            rows.push_back(row);
        return rows;
    }
    // One row avoids dividing by count - 1, which would be zero.
    if (count == 1)
        return {0};
    // Evenly spread, first and last included: a total of 10 and a count of 4 give 0, 3, 6, 9.
    for (int i = 0; i < count; ++i)
        rows.push_back(static_cast<int>(static_cast<std::int64_t>(i) * (total - 1) / (count - 1)));
    return rows;
}

} // namespace tillora
