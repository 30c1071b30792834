/*
 * Keeps a page of numbered receipt lines in a table of line number, text, a hidden Centred flag
 * and a computed count of characters left. The constructor builds the fields, hooks the table's
 * insert and post events and then calls Setup, which sizes the text field and its column to the
 * model's line width and sets the read and write captions. New rows get the first free line
 * number, and posting refreshes the characters-left count and refuses rows without a valid number.
 * The alignment buttons rewrite the text of every selected row with leading spaces. RowText and
 * FillRow turn a row into a separated entry and back.
 */
#include "tool/pages/FrameCliche.h"

#include "tool/data/Error.h"
#include "tool/link/Fields.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace tillora {

namespace {

// Opening text of both errors MemTableBeforePost raises.
constexpr const char* kIncorrectLines = "Incorrect number of lines!";

// Until SetupForModel says otherwise: the first model's line.
constexpr int kDefaultLineWidth = ModelList[0].LineWidth;
// Column width is characters times this: a 32-character line gives a 352-pixel Text column.
constexpr int kPixelsPerCharacter = 11;

// Field indices; their order must match kFields.
enum Fields { fLine, fText, fCentred, fUseLength };

// Empty or all-space text gives an empty view.
std::string_view TrimLeft(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// For "  ab  ", TrimLeft leaves "ab  " and the last non-space is at 1, so two characters stay.
// With empty text npos + 1 wraps to 0, giving empty.
std::string_view Trim(std::string_view text) {
    text = TrimLeft(text);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string Padded(std::size_t pad, std::string_view text) {
    return std::string(pad, ' ') + std::string(text);
}

// The Text size and width here hold only until Setup applies the real line width.
const FieldSpec kFields[] = {
    {.Name = "Line",
     .Type = FieldType::Integer,
     .Title = "Line",
     .Width = 62,
     .Alignment = ColumnAlignment::Right},
    {.Name = "Text",
     .Type = FieldType::String,
     .Size = kDefaultLineWidth,
     .Title = "Text",
     .Width = kDefaultLineWidth * kPixelsPerCharacter},
    {.Name = "Centred", .Type = FieldType::Integer, .Flags = kNoColumn},
    {.Name = "UseLength",
     .Type = FieldType::Integer,
     .Title = "*",
     .Width = 63,
     .Alignment = ColumnAlignment::Right,
     .Flags = kComputed,
     .Hint = "Characters left on the line: its width less the text without leading and "
             "trailing spaces"},
};

// Read and write captions come from the page's texts (Setup). The centre
// button has no image here, so it shows "C".
const ActionSpec<TfrmFrameCliche> kActions[] = {
    {ActionRole::ReadAll, "acReadCliche", "", &TfrmFrameCliche::acReadClicheExecute, kBarAndMenu,
     "Cliche"},
    {ActionRole::WriteAll, "acWriteCliche", "", &TfrmFrameCliche::acWriteClicheExecute,
     kBarAndMenu | kMenuSeparator, "Cliche"},
    {ActionRole::Other, "ToolButton2", " L ", &TfrmFrameCliche::ToolButton2Click, kToolBar,
     "Alignment", "Left", "format-justify-left"},
    {ActionRole::Other, "ToolButton3", "C", &TfrmFrameCliche::ToolButton3Click, kToolBar,
     "Alignment", "Centre", "format-justify-center"},
    {ActionRole::Other, "ToolButton4", " R ", &TfrmFrameCliche::ToolButton4Click, kToolBar,
     "Alignment", "Right", "format-justify-right"},
};

// Both header and footer pages use these confirmation and progress texts.
constexpr TableTexts kTexts{
    .ReadQuestion = "Reading cliche from ECR will destroy existing cliche!\r\nAre you sure ?",
    .ReadProgress = "Read cliche from ECR %d",
    .WriteQuestion = "Write cliche to ECR\r\nAre you sure ?",
    .WriteProgress = "Write cliche into ECR %d",
};

} // namespace

// The pages of this module differ only by these texts.
const TfrmFrameCliche::LinePageTexts TfrmFrameCliche::kHeaderTexts{"Read cliche from ECR",
                                                                   "Write cliche into ECR"};
const TfrmFrameCliche::LinePageTexts TfrmFrameCliche::kFooterTexts{"Read footer from ECR",
                                                                   "Write footer into ECR"};

TfrmFrameCliche::TfrmFrameCliche(TPageHost& host, const PageInfo& info)
    : TfrmFrameCliche(host, info, kHeaderTexts) {}

// AddActions must run before Setup, because Setup looks the read and write actions up by name to
// set their captions.
TfrmFrameCliche::TfrmFrameCliche(TPageHost& host, const PageInfo& info, const LinePageTexts& texts)
    : TfrmBaseFrame(host, info), texts_(texts) {
    BuildFields(kFields);
    MemTable.SetKeyField("Line");
    MemTable.BeforePost = [this](tillora::MemTable& table) { MemTableBeforePost(table); };
    MemTable.AfterInsert = [this](tillora::MemTable& table) { MemTableAfterInsert(table); };
    // Several rows may be selected, so an alignment button can act on many lines at once.
    multiSelect_ = true;
    AddActions<TfrmFrameCliche>(kActions);
    Setup(kDefaultLineWidth);
}

void TfrmFrameCliche::SetupForModel(int lineWidth) {
    Setup(lineWidth);
}

// The table is closed while the text field size changes and reopened afterwards; the column is
// then widened to match.
void TfrmFrameCliche::Setup(int lineWidth) {
    lineWidth_ = lineWidth;
    MemTable.Close();
    MemTable.SetFieldSize(fText, lineWidth);
    MemTable.Open();

    ColumnByField("Text").Width = lineWidth * kPixelsPerCharacter;

    for (auto [name, caption] : {std::pair{"acReadCliche", texts_.ReadCaption},
                                 std::pair{"acWriteCliche", texts_.WriteCaption}}) {
        PageAction& action = ActionByName(name);
        action.Caption = caption;
        action.Hint = caption;
    }
    DescriptionChanged();
}

void TfrmFrameCliche::acReadClicheExecute() {
    ReadAllCommand(kTexts);
}

void TfrmFrameCliche::acWriteClicheExecute() {
    WriteAllCommand(kTexts);
}

void TfrmFrameCliche::ToolButton2Click() {
    AlignSelected(&AlignLeft);
}

void TfrmFrameCliche::ToolButton3Click() {
    AlignSelected(&AlignCentre);
}

void TfrmFrameCliche::ToolButton4Click() {
    AlignSelected(&AlignRight);
}

// Only leading spaces go; trailing spaces and the width are ignored.
std::string TfrmFrameCliche::AlignLeft(std::string_view text, int /*width*/) {
    return std::string(TrimLeft(text));
}

// For "ab" in 8 characters the pad is (8 - 2) / 2 = 3, giving "   ab"; no trailing spaces are
// added. Text as long as the line or longer, or any negative width, leaves the text trimmed.
std::string TfrmFrameCliche::AlignCentre(std::string_view text, int width) {
    const std::string_view s = Trim(text);
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    return s.size() < w ? Padded((w - s.size()) / 2, s) : std::string(s);
}

// For "ab" in 8 characters six spaces go in front, so the text ends at the last column. Text
// longer than the line is only trimmed.
std::string TfrmFrameCliche::AlignRight(std::string_view text, int width) {
    const std::string_view s = Trim(text);
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    return w < s.size() ? std::string(s) : Padded(w - s.size(), s);
}

// A pending edit is posted first, so its text is aligned too and is not lost when the loop moves
// between rows.
void TfrmFrameCliche::AlignSelected(Alignment align) {
    if (MemTable.Editing())
        MemTable.Post();
    if (selection_.empty())
        return;
    RunSuspended(
        [&] {
            for (Bookmark bookmark : selection_) {
                // Skips bookmarks that no longer point at a row.
                if (!MemTable.BookmarkValid(bookmark))
                    continue;
                MemTable.GotoBookmark(bookmark);
                MemTable.Edit();
                Field text = MemTable.Fields(fText);
                // Aligns to the current model's width, not the text field's stored size.
                text.SetText(align(text.AsText(), lineWidth_));
                MemTable.Post();
            }
        },
        [] {});
}

// A new row's text is empty, so all of the line is still free.
void TfrmFrameCliche::MemTableAfterInsert(tillora::MemTable& table) {
    table.Fields(fUseLength).SetAsInteger(lineWidth_);
    // A new line takes the first number no line has, so that it can be
    // written as it is; with every number taken it has none and is refused.
    std::vector<bool> taken(static_cast<std::size_t>(MaxLines()) + 1, false);
    for (int row = 0; row < table.RecordCount(); ++row)
        if (const Value& line = table.RowValue(row, fLine);
            !line.IsNull() && line.AsInteger() >= 1 && line.AsInteger() <= MaxLines())
            taken[static_cast<std::size_t>(line.AsInteger())] = true;
    for (int line = 1; line <= MaxLines(); ++line)
        if (!taken[static_cast<std::size_t>(line)]) {
            table.Fields(fLine).SetAsInteger(line);
            return;
        }
}

// Characters left is field size less trimmed length: "  Shop  " in a 32-character field gives 28.
void TfrmFrameCliche::MemTableBeforePost(tillora::MemTable& table) {
    const std::string text = table.Fields(fText).AsText();
    const int size = table.FieldDefAt(fText).Size;
    table.Fields(fUseLength).SetAsInteger(size - static_cast<int>(Trim(text).size()));
    if (table.Fields(fLine).IsNull())
        throw Error(fmt::format("{}\r\nThe line has no number: give it one up to {}.",
                                kIncorrectLines, MaxLines()));
    if (table.Fields(fLine).AsInteger() > MaxLines())
        throw Error(fmt::format("{}\r\nLine {}: the page holds lines up to {}.", kIncorrectLines,
                                table.Fields(fLine).AsInteger(), MaxLines()));
}

// Gives "line<sep>text<sep>", the same field order FillRow reads.
std::string TfrmFrameCliche::RowText() {
    std::string text = MemTable.Fields(fLine).AsText();
    text += kFieldSep;
    text += MemTable.Fields(fText).AsText();
    text += kFieldSep;
    return text;
}

// Line number from field 1 and text from field 2 of the entry; index goes to Int32Field with field
// 1.
void TfrmFrameCliche::FillRow(const std::string& entry, std::size_t index) {
    MemTable.Fields(fLine).SetAsInteger(Int32Field(entry, 1, static_cast<std::int64_t>(index)));
    MemTable.Fields(fText).SetText(GetField(entry, 2));
}

} // namespace tillora
