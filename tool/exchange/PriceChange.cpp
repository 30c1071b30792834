/*
 * Changes the price field of many rows in two steps that share only the list of lines.
 * PreviewPriceChange reads each chosen row's price as Fixed, works out the new price with 128-bit
 * arithmetic, rounds it to the step and records a PriceChangeLine, without editing anything.
 * ApplyPriceChange then goes back to each line's bookmark and types its new price through the grid
 * column's check, one edit per row. The lines carry bookmarks, so they are meant for the table
 * they were previewed on.
 */
#include "tool/exchange/PriceChange.h"

#include "common/Cp1251.h"
#include "tool/data/Error.h"
#include "tool/exchange/ColumnMatch.h"

#include <fmt/format.h>

namespace tillora {

namespace {

// Half away from zero to a multiple of `step`.
std::int64_t RoundToStep(std::int64_t raw, std::int64_t step) {
    // Integer division truncates toward zero, so a negative amount is rounded as its mirror: raw
    // 12345, step 100 gives (12345+50)/100*100 = 12300; raw -12350 gives -((12350+50)/100)*100 =
    // -12400.
    const std::int64_t half = step / 2;
    return (raw >= 0 ? (raw + half) / step : -((-raw + half) / step)) * step;
}

// With kScale 10000 (RoundTo's 100 is kScale/100), 1.20 is raw 12000; +10% is By raw 100000, so
// 12000*(1000000+100000)/1000000 = 13200, that is 1.32.
std::optional<Fixed> NewPrice(Fixed before, const PriceChange& change, int decPoint) {
    // Percent: raw * (100 + p) / 100, p in ten-thousandths of a percent.
    __int128 raw = before.Raw();
    if (change.Percent)
        raw = raw * (100 * Fixed::kScale + change.By.Raw()) / (100 * Fixed::kScale);
    else
        raw += change.By.Raw();
    // Only half the int64 range is allowed, so adding half a step in RoundToStep cannot overflow.
    if (raw > INT64_MAX / 2 || raw < INT64_MIN / 2)
        return std::nullopt;
    // A page without decimals rounds to whole units; otherwise the step is RoundTo, at least 1 so
    // the division never sees zero.
    const std::int64_t step =
        decPoint == 0 ? Fixed::kScale : std::max<std::int64_t>(change.RoundTo, 1);
    return Fixed::FromRaw(RoundToStep(static_cast<std::int64_t>(raw), step));
}

} // namespace

// Returns the first field, in field order, whose name IsNumberText accepts.
int PriceField(const MemTable& table) {
    for (int field = 0; field < table.FieldCount(); ++field)
        if (IsNumberText(table.FieldDefAt(field).Name))
            return field;
    return -1;
}

std::vector<PriceChangeLine> PreviewPriceChange(TfrmBaseFrame& page,
                                                const std::vector<Bookmark>& rows,
                                                const PriceChange& change) {
    MemTable& table = page.MemTable;
    const int price = PriceField(table);
    if (price < 0)
        throw Error(fmt::format("The page \"{}\" has no prices.", page.Title()));
    // A pending edit is posted first, so the values read are the posted ones and the cursor is
    // free to move.
    if (table.Editing())
        table.Post();
    const int key = std::max(table.KeyField(), 0);
    const int name = table.FindField("Name");
    std::vector<PriceChangeLine> lines;
    // Bookmark 0 means no position to return to, as for an empty table.
    const Bookmark current = table.IsEmpty() ? 0 : table.GetBookmark();
    auto visit = [&] {
        PriceChangeLine line;
        line.Row = table.GetBookmark();
        line.Key = cp1251::ToUtf8(table.Fields(key).AsText());
        if (name >= 0)
            line.Name = cp1251::ToUtf8(table.Fields(name).AsText());
        line.Before = table.Fields(price).AsText();
        // An empty price counts as 0; a price Fixed cannot parse gives "Incorrect sum!", while a
        // parsed price that NewPrice rejects gives "Very large price!".
        const std::optional<Fixed> before = Fixed::Parse(line.Before.empty() ? "0" : line.Before);
        const std::optional<Fixed> after =
            before ? NewPrice(*before, change, page.DecPoint()) : std::nullopt;
        if (!after)
            line.Problem = before ? "Very large price!" : "Incorrect sum!";
        else if (after->Raw() < 0)
            line.Problem = "The price would be below 0.";
        else
            line.After = after->Format(page.DecPoint() == 0 ? 0 : 2);
        lines.push_back(std::move(line));
    };
    table.DisableControls();
    if (rows.empty()) {
        for (table.First(); !table.Eof(); table.Next())
            visit();
    } else {
        // A bookmark no longer valid is skipped, so there can be fewer lines than rows asked for.
        for (Bookmark row : rows)
            if (table.BookmarkValid(row)) {
                table.GotoBookmark(row);
                visit();
            }
    }
    if (current != 0 && table.BookmarkValid(current))
        table.GotoBookmark(current);
    table.EnableControls();
    return lines;
}

int ApplyPriceChange(TfrmBaseFrame& page, std::vector<PriceChangeLine>& lines) {
    MemTable& table = page.MemTable;
    const int price = PriceField(table);
    const ColumnDef* column = nullptr;
    // If several columns show the price field with a check, the last one is used.
    for (const ColumnDef& c : page.Columns())
        if (c.FieldName == table.FieldDefAt(price).Name && c.CheckTypedText)
            column = &c;
    int changed = 0;
    table.DisableControls();
    for (PriceChangeLine& line : lines) {
        // Lines refused in the preview and rows deleted since keep their Problem and are skipped.
        if (line.After.empty() || !table.BookmarkValid(line.Row))
            continue;
        table.GotoBookmark(line.Row);
        table.Edit();
        try {
            std::string typed = line.After;
            if (column != nullptr)
                column->CheckTypedText(typed);
            table.Fields(price).SetText(typed);
            table.Post();
            ++changed;
        } catch (const Error& e) {
            table.Cancel();
            line.Problem = e.what();
            line.After.clear();
        }
    }
    table.EnableControls();
    return changed;
}

} // namespace tillora
