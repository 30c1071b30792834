/*
 * Finds string fields that the register-text rule refuses, and loads a page file without the rows
 * holding them. `LoadLeavingOutBadTexts` reads the bytes into a scratch table with the page's
 * fields, deletes the bad rows and writes the rest back as text. The page's own table then reads
 * that text, so the page's rules judge only the kept rows. Files it cannot handle this way (no
 * table file, too large, unreadable, or with no bad text) go through the page's own
 * `LoadInputFile`.
 */
#include "tool/backup/BadTexts.h"

#include "common/Cp1251.h"
#include "tool/data/Error.h"
#include "tool/data/RegisterText.h"
#include "tool/data/TableFile.h"
#include "tool/pages/BaseFrame.h"

#include <fmt/format.h>

#include <set>

namespace tillora {

namespace {

// A UTF-8 text from the register as a message may carry it: the characters
// that would act on a terminal (C0 and C1 controls, DEL) as \xNN.
std::string Shown(std::string_view utf8) {
    std::string shown;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F)
            shown += fmt::format("\\x{:02X}", c);
        else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            shown += fmt::format("\\x{:02X}", next);
            ++i;
        } else
            shown += utf8[i];
    }
    return shown;
}

// A table of the page's fields without the page's rules, so that every row of
// a file reads.
void CopyFields(const MemTable& from, MemTable& to) {
    // Only name, type, size and in-file flag are copied, so the scratch table carries none of the
    // page's checks.
    for (const FieldDef& def : from.FieldDefs()) {
        const int field = to.AddField(def.Name, def.Type, def.Size);
        to.SetFieldInFile(field, def.InFile);
    }
    to.Open();
}

} // namespace

std::string BadText::Line() const {
    return fmt::format("{}, row {} {}: {}", Page, KeyField, Shown(Key), Problem);
}

std::vector<BadText> FindBadTexts(std::string_view page, const MemTable& table) {
    std::vector<BadText> found;
    for (int row = 0; row < table.RecordCount(); ++row) {
        for (int field = 0; field < table.FieldCount(); ++field) {
            const FieldDef& def = table.FieldDefAt(field);
            // Fields not written to the file are never sent, so only in-file strings are checked.
            if (def.Type != FieldType::String || !def.InFile)
                continue;
            try {
                CheckRegisterText(def.Name, table.RowValue(row, field).AsText());
            } catch (const Error& e) {
                // Field 0 is taken as the key and converted from CP1251, so `Line` and key-based
                // comparisons see UTF-8.
                found.push_back({std::string(page), row, table.FieldDefAt(0).Name,
                                 cp1251::ToUtf8(table.RowValue(row, 0).AsText()), def.Name,
                                 e.what()});
            }
        }
    }
    return found;
}

LoadedPageFile LoadLeavingOutBadTexts(TfrmBaseFrame& page, const std::string& path,
                                      const QByteArray& bytes) {
    const auto asThePageLoadsIt = [&] {
        page.LoadInputFile(path);
        return LoadedPageFile{page.MemTable.RecordCount(), {}};
    };
    // `kMaxFileSize` and anything without a table file are left to the page's loader to accept or
    // refuse.
    if (!page.HasTableFile() || bytes.size() > TableFile::kMaxFileSize)
        return asThePageLoadsIt();
    MemTable file;
    CopyFields(page.MemTable, file);
    try {
        TableFile::Read(
            file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const Error&) {
        // Refused for more than a text: the page says why, as for any file.
        return asThePageLoadsIt();
    }
    std::vector<BadText> leftOut = FindBadTexts(page.Info().ShortName, file);
    if (leftOut.empty())
        return asThePageLoadsIt();

    const int rows = file.RecordCount();
    std::set<int> bad;
    for (const BadText& text : leftOut)
        bad.insert(text.Row);
    std::vector<int> lines; // the file's line of each row kept (the header is line 1)
    for (int row = 0; row < rows; ++row)
        if (bad.count(row) == 0)
            lines.push_back(row + 2);
    // Deleting from the highest index down keeps lower indices valid. `SetRecNo` counts from 1,
    // hence +1.
    for (auto row = bad.rbegin(); row != bad.rend(); ++row) {
        file.SetRecNo(*row + 1);
        file.Delete();
    }
    // The page's table is emptied even when every row is left out, so no earlier rows remain.
    if (page.MemTable.Active())
        page.MemTable.EmptyTable();
    if (file.IsEmpty())
        return {rows, std::move(leftOut)};
    try {
        TableFile::Read(page.MemTable, TableFile::Write(file));
    } catch (const ERowRefused& e) {
        const auto kept = static_cast<std::size_t>(e.Line() - 2);
        throw Error(fmt::format("{}, line {}: {}", path,
                                e.Line() >= 2 && kept < lines.size() ? lines[kept] : e.Line(),
                                e.what()));
    } catch (const Error& e) {
        throw Error(fmt::format("{}: {}", path, e.what()));
    }
    page.MemTable.SetTag(0);
    return {rows, std::move(leftOut)};
}

} // namespace tillora
