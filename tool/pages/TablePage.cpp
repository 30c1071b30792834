/*
 * A table page driven entirely by a TablePageData description. The description gives its fields,
 * how each is read back from an ECR answer, the checks a row must pass before it is posted, its
 * read and write commands and an optional price column. The constructor builds the MemTable and
 * the actions from that data. Reads fill each row through FillRow, writes take each row's text
 * from RowText, and every post runs MemTableBeforePost.
 */
#include "tool/pages/TablePage.h"

#include "tool/data/Error.h"
#include "tool/link/Fields.h"
#include "tool/pages/PriceText.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <optional>

namespace tillora {

namespace {

// `wide` selects the 64-bit parse; without it, a value outside 32 bits gives nothing.
std::optional<std::int64_t> TextValue(const std::string& text, bool wide) {
    if (wide)
        return ParseInt64(text);
    return ParseInt32(text);
}

// The range bounds are inclusive. Int32Text only requires the text to be a 32-bit integer and
// ignores Min and Max.
bool Passes(const RowCheck& check, const Field& field) {
    switch (check.Check) {
    case RowCheck::Is::InRange: {
        const std::int64_t value = field.AsInteger();
        return value >= check.Min && value <= check.Max;
    }
    case RowCheck::Is::Int32Text:
        return TextValue(field.AsText(), false).has_value();
    case RowCheck::Is::Int32TextRange:
    case RowCheck::Is::Int64TextRange: {
        const auto value = TextValue(field.AsText(), check.Check == RowCheck::Is::Int64TextRange);
        return value && *value >= check.Min && *value <= check.Max;
    }
    }
    return false;
}

std::string MessageOf(const RowCheck& check) {
    switch (check.Format) {
    case RowCheck::Args::Integers:
        return fmt::sprintf(check.Message, check.Min, check.Max);
    // Decimals passes both bounds as doubles, for messages written with floating-point
    // conversions; Integers passes them as integers.
    case RowCheck::Args::Decimals:
        return fmt::sprintf(check.Message, static_cast<double>(check.Min),
                            static_cast<double>(check.Max));
    case RowCheck::Args::None:
        break;
    }
    return check.Message;
}

std::int64_t FallbackOf(const FieldRead& read, std::size_t index) {
    switch (read.Default) {
    // For example, index 4 gives 4 with Index and 5 with IndexPlusOne; Constant gives the read's
    // Constant.
    case FieldRead::Fallback::Index:
        return static_cast<std::int64_t>(index);
    case FieldRead::Fallback::IndexPlusOne:
        return static_cast<std::int64_t>(index) + 1;
    case FieldRead::Fallback::Constant:
        break;
    }
    return read.Constant;
}

} // namespace

TfrmTablePage::TfrmTablePage(TPageHost& host, const PageInfo& info, const TablePageData& data)
    : TfrmBaseFrame(host, info), data_(data) {
    // FillRow takes field i's way of being read from Reads[i], so the two lists must match one to
    // one.
    if (data_.Reads.size() != data_.Fields.size())
        throw Error("Every field of a page needs its way of being read back");
    BuildFields(data_.Fields);
    if (data_.KeyField != nullptr)
        MemTable.SetKeyField(data_.KeyField);
    // Every post of a row first runs the page's row checks and its price check; a failing check
    // raises.
    MemTable.BeforePost = [this](tillora::MemTable& table) { MemTableBeforePost(table); };
    multiSelect_ = true;
    const unsigned writePlace = kBarAndMenu | (data_.MenuSeparator ? kMenuSeparator : 0u);
    const ActionSpec<TfrmTablePage> actions[] = {
        {ActionRole::ReadAll, data_.ReadAction, data_.ReadCaption, &TfrmTablePage::acReadExecute,
         kBarAndMenu, data_.Category},
        {ActionRole::WriteAll, data_.WriteAction, data_.WriteCaption,
         &TfrmTablePage::acWriteExecute, writePlace, data_.Category},
    };
    AddActions<TfrmTablePage>(actions);
    if (data_.PriceField != nullptr)
        ColumnByField(data_.PriceField).CheckTypedText = [this](std::string& text) {
            CheckTypedPrice(text, DecPoint());
        };
}

std::string TfrmTablePage::RowNote(int row) const {
    if (row == 0 && data_.WritesFromSecondRow && data_.UnwrittenRowNote != nullptr)
        return data_.UnwrittenRowNote;
    return {};
}

void TfrmTablePage::CheckInputHasRows(const std::string& fileName) const {
    TfrmBaseFrame::CheckInputHasRows(fileName);
    // When writes leave out the first row, a file of one row would write nothing, so it is
    // refused, naming the file.
    if (data_.WritesFromSecondRow && MemTable.RecordCount() == 1)
        throw Error(fmt::sprintf("%s holds only its first line, which a write leaves out: "
                                 "nothing was written.",
                                 fileName));
}

void TfrmTablePage::acReadExecute() {
    ReadAllCommand(data_.Texts);
}

void TfrmTablePage::acWriteExecute() {
    WriteAllCommand(data_.Texts, data_.WritesFromSecondRow);
}

std::string TfrmTablePage::RowText() {
    // A read of the table begins at row 1: a row below it would be written
    // and never read back, and every comparison with the ECR would show it
    // as missing there. Refused while nothing has been sent.
    if (data_.KeyField != nullptr) {
        const Field key = MemTable.FieldByName(data_.KeyField);
        if (!key.IsNull() && key.AsInteger() < 1)
            throw Error(fmt::format("{} {} is never read back from the ECR, whose reads begin at "
                                    "1: nothing has been written.",
                                    ColumnByField(data_.KeyField).Title, key.AsInteger()));
    }
    std::string text = TfrmBaseFrame::RowText();
    // Adds one more, empty field after the row's own fields.
    if (data_.EmptyFieldAtEnd)
        text += kFieldSep;
    return text;
}

void TfrmTablePage::FillRow(const std::string& entry, std::size_t index) {
    for (std::size_t i = 0; i < data_.Reads.size(); ++i) {
        const FieldRead& read = data_.Reads[i];
        // Entry fields are numbered from 1, so table field i is entry field i + 1.
        const int n = static_cast<int>(i) + 1;
        Field field = MemTable.Fields(static_cast<int>(i));
        switch (read.Kind) {
        case FieldRead::As::Text:
            field.SetText(GetField(entry, n));
            break;
        case FieldRead::As::Integer:
            field.SetAsInteger(Int32Field(entry, n, FallbackOf(read, index)));
            break;
        case FieldRead::As::IntegerText:
            field.SetText(std::to_string(Int32Field(entry, n, FallbackOf(read, index))));
            break;
        case FieldRead::As::Int64Text: {
            const std::string text = GetField(entry, n);
            // An empty or all-blank field is stored as "0".
            field.SetText(text.find_first_not_of(' ') == std::string::npos ? "0" : text);
            break;
        }
        case FieldRead::As::Price:
            field.SetText(PriceFromEcr(GetField(entry, n), DecPoint()));
            break;
        }
    }
}

void TfrmTablePage::MemTableBeforePost(tillora::MemTable& table) {
    // Checks run in the data's order and the first failure's message is raised; the price field is
    // checked last.
    for (const RowCheck& check : data_.Checks)
        if (!Passes(check, table.FieldByName(check.Field)))
            throw Error(MessageOf(check));
    if (data_.PriceField != nullptr)
        CheckPriceField(table.FieldByName(data_.PriceField), DecPoint());
}

} // namespace tillora
