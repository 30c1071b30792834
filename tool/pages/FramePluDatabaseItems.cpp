/*
 * Implements the items page shared by the register models. The constructor builds the eight
 * fields, shows them in another column order, keys the table on PLU, and hooks row defaults, the
 * pre-post checks and MarkDirty onto the table's events. Each command posts any pending edit and
 * chooses all, selected or current rows. It turns them into texts: whole rows for writes, PLU
 * codes for reads and deletes. It then hands them to RunCommand with an operation class. A
 * selective read records its codes in requested_; MergeKey uses them to drop answers for other
 * codes, and OperationDone clears them.
 */
#include "tool/pages/FramePluDatabaseItems.h"

#include "tool/data/Error.h"
#include "tool/link/Fields.h"
#include "tool/operations/TableOperations.h"
#include "tool/pages/PriceText.h"

#include <fmt/printf.h>

#include <charconv>
#include <cmath>
#include <optional>

namespace tillora {

namespace {

// Field indexes in kFields order, not the grid's column order.
enum Fields { fPlu, fName, fVat, fPrc, fPrcType, fStn, fGrp, fBar };

// The most characters of a PLU code's text.
constexpr std::size_t kMaxPluText = 15;

constexpr const char* kVeryLargePlu = "Very large number for PLU code!";
constexpr const char* kValidPlu = "Valid PLU is: %d - %d";
constexpr const char* kSemicolonInName = "\";\" is not a valid symbol in item name!";
constexpr const char* kSemicolonInBarcode = "\";\" is not a valid symbol in item barcode!";
// Filled with money values: PriceRange's raw bounds are divided by Fixed::kScale before
// formatting.
constexpr const char* kValidPrice = "Valid Price is: %0.2f - %0.2f";
constexpr const char* kValidVat = "Valid VAT is: %d - %d";
constexpr const char* kValidStn = "Valid Stn is: %d - %d";
constexpr const char* kValidGrp = "Valid Grp is: %d - %d";
constexpr const char* kValidPriceType = "Valid price type is in range %d - %d";

constexpr auto kRight = ColumnAlignment::Right;

// The file's field order; the grid shows them in another (SetColumnOrder).
const FieldSpec kFields[] = {
    {.Name = "PLU",
     .Type = FieldType::LargeInt,
     .Title = "PLU code",
     .Width = 80,
     .Alignment = kRight},
    {.Name = "Name", .Type = FieldType::String, .Size = 22, .Title = "Name", .Width = 170},
    {.Name = "VAT", .Type = FieldType::Integer, .Title = "VAT", .Width = 52, .Alignment = kRight},
    {.Name = "Prc",
     .Type = FieldType::String,
     .Size = 10,
     .Title = "Price",
     .Width = 82,
     .Alignment = kRight},
    {.Name = "PrcType",
     .Type = FieldType::Integer,
     .Title = "Type price",
     .Width = 76,
     .Alignment = kRight},
    {.Name = "Stn",
     .Type = FieldType::Integer,
     .Title = "Departament",
     .Width = 80,
     .Alignment = kRight},
    {.Name = "Grp", .Type = FieldType::Integer, .Title = "Group", .Width = 52, .Alignment = kRight},
    {.Name = "Bar",
     .Type = FieldType::String,
     .Size = 15,
     .Title = "Barcode",
     .Width = 100,
     .Alignment = kRight},
};

using Page = TfrmFramePluDatabaseItems;

// Three tool bars of two buttons each; the "current" commands are reached
// through the "selected" ones when no row is selected.
const ActionSpec<Page> kActions[] = {
    {ActionRole::ReadAll, "acReadAllItems", "Read all lines", &Page::acReadAllItemsExecute,
     kBarAndMenu, "Read"},
    {ActionRole::ReadSelected, "acReadSelectedItems", "Read selected items",
     &Page::acReadSelectedItemsExecute, kBarAndMenu | kBarSeparator, "Read"},
    {ActionRole::ReadCurrent, "acReadCurrentItem", "Read current item",
     &Page::acReadCurrentItemExecute, kNowhere},
    {ActionRole::WriteAll, "acWriteAllItems", "Write all lines", &Page::acWriteAllItemsExecute,
     kBarAndMenu | kMenuSeparator, "Write"},
    {ActionRole::WriteSelected, "acWriteSelectedItems", "Write selected lines",
     &Page::acWriteSelectedItemsExecute, kBarAndMenu | kBarSeparator, "Write"},
    {ActionRole::WriteCurrent, "acWriteCurrentItem", "Write current item",
     &Page::acWriteCurrentItemExecute, kNowhere},
    {ActionRole::DeleteAll, "acDeleteAllItems", "Delete all lines", &Page::acDeleteAllItemsExecute,
     kBarAndMenu | kMenuSeparator, "Delete"},
    {ActionRole::DeleteSelected, "acDeleteSelectedItems", "Delete selected lines",
     &Page::acDeleteSelectedItemsExecute, kBarAndMenu | kBarSeparator, "Delete"},
    {ActionRole::DeleteCurrent, "acDeleteCurrentItem", "Delete current item",
     &Page::acDeleteCurrentItemExecute, kNowhere},
};

constexpr const char* kReadAllQuestion =
    "Reading ALL items from ECR will destroy all existing items!\r\nAre you sure ?";
constexpr const char* kReadAllProgress = "Read ALL items from ECR %d";
constexpr const char* kReadSelectedProgress = "Read selected item lines from ECR %d";
constexpr const char* kWriteAllQuestion = "Write ALL items to ECR\r\nAre you sure ?";
constexpr const char* kWriteAllProgress = "Write ALL item lines into ECR %d";
constexpr const char* kWriteSelectedQuestion = "Write selected items to ECR\r\nAre you sure ?";
constexpr const char* kWriteCurrentQuestion = "Write current item to ECR\r\nAre you sure ?";
constexpr const char* kWriteSelectedProgress = "Write selected items into ECR %d";
constexpr const char* kDeleteAllQuestion = "Delete ALL items from ECR\r\nAre you sure ?";
constexpr const char* kDeleteAllProgress = "Delete ALL items from ECR %d";
constexpr const char* kDeleteSelectedQuestion = "Delete selected items from ECR\r\nAre you sure ?";
constexpr const char* kDeleteSelectedProgress = "Delete selected items from ECR %d";
constexpr const char* kDeleteCurrentQuestion = "Delete current item from ECR\r\nAre you sure ?";
constexpr const char* kDeleteCurrentProgress = "Delete current item from ECR %d";

// A price text read as a number, in ten-thousandths (a double beyond what
// Fixed holds); nothing for a text that is no number.
std::optional<double> PriceValue(const std::string& text) {
    // A text Fixed parses gives its raw value; in ten-thousandths, "12.5" becomes 125000.
    if (const std::optional<Fixed> exact = Fixed::Parse(text))
        return static_cast<double>(exact->Raw());
    // Otherwise the text is tried as a double. from_chars skips no leading spaces and takes no
    // "+". The whole text must be consumed and the result must be finite, so "12abc", "inf" and
    // "nan" give nothing.
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || last != end || !std::isfinite(value))
        return std::nullopt;
    // Rounded to whole ten-thousandths so it compares like a Fixed raw value against PriceRange.
    return std::round(value * static_cast<double>(Fixed::kScale));
}

// Both bounds are inclusive; Low and High fill the message's two placeholders in that order.
void CheckRange(std::int64_t value, ValueRange range, const char* message) {
    if (!range.Contains(value))
        throw Error(fmt::sprintf(message, range.Low, range.High));
}

} // namespace

TfrmFramePluDatabaseItems::TfrmFramePluDatabaseItems(TPageHost& host, const PageInfo& info)
    : TfrmBaseFrame(host, info) {
    BuildFields(kFields);
    // Bar is shown between VAT and Prc, the same order ItemRowText sends.
    SetColumnOrder({"PLU", "Name", "VAT", "Bar", "Prc", "PrcType", "Stn", "Grp"});
    MemTable.SetKeyField("PLU", tillora::MemTable::KeyOrder::AsAdded); // rows stay as added
    MemTable.AfterInsert = [this](tillora::MemTable& table) { SetItemDefaults(table); };
    MemTable.BeforePost = [this](tillora::MemTable& table) { MemTableBeforePost(table); };
    // MarkDirty is virtual, so both hooks reach a derived page's override.
    MemTable.AfterPost = [this](tillora::MemTable& table) { MarkDirty(table); };
    MemTable.AfterDelete = [this](tillora::MemTable& table) { MarkDirty(table); };
    multiSelect_ = true;
    skipsEmptyAnswers_ = true;
    AddActions<Page>(kActions);
}

// A new row starts at VAT 1, price "0", price type 0, department 1 and group 1. PLU, Name and Bar
// are not set here.
void TfrmFramePluDatabaseItems::SetItemDefaults(tillora::MemTable& table) {
    table.Fields(fVat).SetAsInteger(1);
    table.Fields(fPrc).SetText("0");
    table.Fields(fPrcType).SetAsInteger(0);
    table.Fields(fStn).SetAsInteger(1);
    table.Fields(fGrp).SetAsInteger(1);
}

// Only forwards to the base; derived pages override it to add checks after a post or delete.
void TfrmFramePluDatabaseItems::MarkDirty(tillora::MemTable& table) {
    TfrmBaseFrame::MarkDirty(table);
}

// The first failing check throws, and the later ones are not reached, so one problem is reported
// at a time.
void TfrmFramePluDatabaseItems::MemTableBeforePost(tillora::MemTable& table) {
    const Value& plu = table.Fields(fPlu).AsValue();
    // The length is checked before AsInteger is used for the range check, so a code longer than 15
    // characters gets the "very large" message.
    if (plu.AsText().size() > kMaxPluText)
        throw Error(kVeryLargePlu);
    CheckRange(plu.AsInteger(), PluRange(), kValidPlu);
    // ";" ends each field in the text sent to the register (see ItemRowText), so Name and Bar may
    // not contain it.
    if (table.Fields(fName).AsText().find(';') != std::string::npos)
        throw Error(kSemicolonInName);
    if (table.Fields(fBar).AsText().find(';') != std::string::npos)
        throw Error(kSemicolonInBarcode);
    const std::string priceText = table.Fields(fPrc).AsText();
    const std::optional<double> price = PriceValue(priceText);
    // A text that is no number at all is refused before any range check.
    if (!price)
        throw Error(InvalidFloatMessage(priceText));
    const ValueRange prices = PriceRange();
    // Compared in ten-thousandths. With the base range 0-9999999900, a price of 999999.99 passes
    // and 1000000 is refused.
    if (*price < static_cast<double>(prices.Low) || *price > static_cast<double>(prices.High)) {
        const auto money = [](std::int64_t raw) {
            return static_cast<double>(raw) / static_cast<double>(Fixed::kScale);
        };
        throw Error(fmt::sprintf(kValidPrice, money(prices.Low), money(prices.High)));
    }
    // The ECR takes a price as digits with "." and the decimals it holds;
    // anything else would be refused by it in the middle of a write.
    const std::optional<Decimal> exact =
        ParseDecimal(priceText, DecimalMark::Point, Grouping::Refused);
    if (!exact)
        throw Error(kIncorrectSumMessage);
    // The decimals allowed follow the decimal point setting. If PriceDecimals gives 2, "1.234" is
    // refused even though it is in range.
    if (static_cast<int>(exact->Fraction.size()) > PriceDecimals(DecPoint()))
        throw Error(TooManyDecimalsMessage(priceText, DecPoint()));
    // These go through the virtual ranges, so a derived page widens them by overriding. For
    // example, price type 2 passes only where PriceTypeRange reaches 2.
    CheckRange(table.Fields(fVat).AsInteger(), VatRange(), kValidVat);
    CheckRange(table.Fields(fStn).AsInteger(), StnRange(), kValidStn);
    CheckRange(table.Fields(fGrp).AsInteger(), GrpRange(), kValidGrp);
    CheckRange(table.Fields(fPrcType).AsInteger(), PriceTypeRange(), kValidPriceType);
}

std::string TfrmFramePluDatabaseItems::ItemRowText() {
    std::string text;
    // Fields go out in the register's order, not kFields order: Bar comes before Prc.
    for (int field : {fPlu, fName, fVat, fBar, fPrc, fPrcType, fStn, fGrp}) {
        MemTable.Fields(field).AsValue().AppendText(text);
        text += kFieldSep;
    }
    // The extra separator ends the row with an empty field, e.g. "5;Milk;1;123;1.20;0;1;1;;".
    text += kFieldSep;
    return text;
}

// Positions count from 1 and follow ItemRowText's order, so field 4 is the barcode. The price is
// converted from the register's form with DecPoint.
void TfrmFramePluDatabaseItems::FillRow(const std::string& entry, std::size_t /*index*/) {
    MemTable.Fields(fPlu).SetAsInteger(Int64Field(entry, 1, -1));
    MemTable.Fields(fName).SetText(GetField(entry, 2));
    MemTable.Fields(fVat).SetAsInteger(Int32Field(entry, 3, 2));
    MemTable.Fields(fBar).SetText(GetField(entry, 4));
    MemTable.Fields(fPrc).SetText(PriceFromEcr(GetField(entry, 5), DecPoint()));
    MemTable.Fields(fPrcType).SetAsInteger(Int32Field(entry, 6, 0));
    MemTable.Fields(fStn).SetAsInteger(Int32Field(entry, 7, 1));
    MemTable.Fields(fGrp).SetAsInteger(Int32Field(entry, 8, 1));
}

// ---- the merge of rows read ----

void TfrmFramePluDatabaseItems::OperationDone() {
    TfrmBaseFrame::OperationDone();
    // Cleared after the base has finished the operation, so the codes of one selective read never
    // filter the next one.
    requested_.clear();
}

// The register answers a code it does not hold with its next item or its
// end-of-table answer: such an answer is not the item asked for and is left
// out, so that neither an item nobody asked for joins the table nor the merge
// ends there.
std::optional<std::int64_t> TfrmFramePluDatabaseItems::MergeKey(const std::string& entry) const {
    // An answer whose PLU was not asked for yields no key. Asking for 5 and 9 and getting back 7
    // drops the 7 entry.
    const std::int64_t plu = Int64Field(entry, 1, -1);
    return requested_.contains(plu) ? std::optional<std::int64_t>(plu) : std::nullopt;
}

// ---- the commands ----

bool TfrmFramePluDatabaseItems::PostAndHasRows() {
    // Posting first runs BeforePost's checks, which may throw before any command starts.
    if (MemTable.Editing())
        MemTable.Post();
    return MemTable.Active() && !MemTable.IsEmpty();
}

bool TfrmFramePluDatabaseItems::ChooseRows(Which& which, std::vector<Bookmark>& selected) {
    if (!PostAndHasRows())
        return false;
    selected.clear();
    // selection_ may hold bookmarks of rows deleted since; only the valid ones are kept.
    for (Bookmark bookmark : selection_)
        if (MemTable.BookmarkValid(bookmark))
            selected.push_back(bookmark);
    // "Selected" with no valid rows falls back to the current row, so the command still acts on
    // one row.
    if (which == Which::Selected && selected.empty())
        which = Which::Current;
    return true;
}

void TfrmFramePluDatabaseItems::VisitRows(Which which, const std::vector<Bookmark>& selected,
                                          const std::function<void()>& visit) {
    // For Current the cursor is not moved at all.
    if (which == Which::Current) {
        visit();
        return;
    }
    // Saved so the cursor can be restored after the walk; a zero bookmark is not restored.
    const Bookmark current = MemTable.GetBookmark();
    if (which == Which::All) {
        // Visits every row in table order.
        for (MemTable.First(); !MemTable.Eof(); MemTable.Next())
            visit();
    } else {
        // Visits the selected rows in selection order.
        for (Bookmark bookmark : selected) {
            MemTable.GotoBookmark(bookmark);
            visit();
        }
    }
    if (current != 0)
        MemTable.GotoBookmark(current);
}

void TfrmFramePluDatabaseItems::acReadAllItemsExecute() {
    // Takes no rows from the grid. It asks only if the table already has rows, empties it, parses
    // every answer, goes to the first row and clears the selection.
    RunCommand({.Operation = OperationClassOf<TReadAllRecInTable>,
                .Kind = OperationKind::Read,
                .Completes = Completion::ParseAll,
                .Question = kReadAllQuestion,
                .AskWhen = PageCommand::Ask::WhenTableHasRows,
                .ProgressText = kReadAllProgress,
                .EmptiesTable = true,
                .Restore = PageCommand::After::FirstRow,
                .ClearsSelection = true});
}

void TfrmFramePluDatabaseItems::acReadSelectedItemsExecute() {
    ReadItems(Which::Selected);
}

void TfrmFramePluDatabaseItems::acReadCurrentItemExecute() {
    ReadItems(Which::Current);
}

void TfrmFramePluDatabaseItems::ReadItems(Which which) {
    std::vector<Bookmark> selected;
    if (!ChooseRows(which, selected))
        return;
    // Sends the PLU texts of the chosen rows and merges the answers into the table by key.
    RunCommand({.Operation = OperationClassOf<TReadRowRecInTable>,
                .Kind = OperationKind::ReadSelected,
                .Completes = Completion::MergeByKey,
                .ProgressText = kReadSelectedProgress},
               [&](std::vector<std::string>& rows) {
                   // Rebuilt each time the rows are gathered, so only this read's codes filter the
                   // merge.
                   requested_.clear();
                   VisitRows(which, selected, [&] {
                       const Value& plu = MemTable.Fields(fPlu).AsValue();
                       rows.push_back(plu.AsText());
                       // A row with an empty PLU is still sent but adds no code, so MergeKey drops
                       // any answer to it.
                       if (!plu.IsNull())
                           requested_.insert(plu.AsInteger());
                   });
               });
}

void TfrmFramePluDatabaseItems::acWriteAllItemsExecute() {
    WriteItems(Which::All);
}

void TfrmFramePluDatabaseItems::acWriteSelectedItemsExecute() {
    WriteItems(Which::Selected);
}

void TfrmFramePluDatabaseItems::acWriteCurrentItemExecute() {
    WriteItems(Which::Current);
}

void TfrmFramePluDatabaseItems::WriteItems(Which which) {
    std::vector<Bookmark> selected;
    if (!ChooseRows(which, selected))
        return;
    const bool current = which == Which::Current;
    // Each write uses the same operation; only the prompt, progress text and cursor restore
    // differ. Current and selected writes share one progress text. After a current-row write the
    // cursor stays put; otherwise it returns to the saved key's row.
    RunCommand({.Operation = OperationClassOf<TWriteAllRecInTable>,
                .Kind = OperationKind::Write,
                .Question = which == Which::All ? kWriteAllQuestion
                            : current           ? kWriteCurrentQuestion
                                                : kWriteSelectedQuestion,
                .ProgressText = which == Which::All ? kWriteAllProgress : kWriteSelectedProgress,
                .Restore = current ? PageCommand::After::Nothing : PageCommand::After::ReturnToKey},
               [&](std::vector<std::string>& rows) {
                   // Each visited row is sent as ItemRowText builds it.
                   VisitRows(which, selected, [&] { rows.push_back(ItemRowText()); });
               });
}

// Delete all skips ChooseRows, so it runs even on an empty table. It sends no rows, and its
// question defaults to No.
void TfrmFramePluDatabaseItems::acDeleteAllItemsExecute() {
    if (MemTable.Editing())
        MemTable.Post();
    RunCommand({.Operation = OperationClassOf<TDeleteAllItems>,
                .Kind = OperationKind::Delete,
                .Question = kDeleteAllQuestion,
                .ProgressText = kDeleteAllProgress,
                .DefaultNo = true});
}

void TfrmFramePluDatabaseItems::acDeleteSelectedItemsExecute() {
    DeleteItems(Which::Selected);
}

void TfrmFramePluDatabaseItems::acDeleteCurrentItemExecute() {
    DeleteItems(Which::Current);
}

void TfrmFramePluDatabaseItems::DeleteItems(Which which) {
    std::vector<Bookmark> selected;
    if (!ChooseRows(which, selected))
        return;
    const bool current = which == Which::Current;
    // Only a current-row delete clears the selection; a selected delete keeps it.
    RunCommand({.Operation = OperationClassOf<TDeleteSelectedItems>,
                .Kind = OperationKind::Delete,
                .Question = current ? kDeleteCurrentQuestion : kDeleteSelectedQuestion,
                .ProgressText = current ? kDeleteCurrentProgress : kDeleteSelectedProgress,
                .ClearsSelection = current},
               [&](std::vector<std::string>& rows) {
                   // Each row sends only its PLU followed by a separator, e.g. "5;".
                   VisitRows(which, selected,
                             [&] { rows.push_back(MemTable.Fields(fPlu).AsText() + kFieldSep); });
               });
}

} // namespace tillora
