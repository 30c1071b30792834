#include "tool/pages/FrameCliche.h"

#include "tool/data/Error.h"
#include "tool/link/Fields.h"
#include "tool/pages/PageClass.h"

#include <algorithm>
#include <limits>

namespace tillora {

namespace {

constexpr const char* kReadQuestion =
    "Reading cliche from ECR will destroy existing cliche!\r\nAre you sure ?";
constexpr const char* kReadProgress = "Read cliche from ECR %d";
constexpr const char* kWriteQuestion = "Write cliche to ECR\r\nAre you sure ?";
constexpr const char* kWriteProgress = "Write cliche into ECR %d";
constexpr const char* kIncorrectLines = "Incorrect number of lines!";

// Until SetupForModel says otherwise: the first model's line.
constexpr int kDefaultLineWidth = ModelList[0].LineWidth;
constexpr int kPixelsPerCharacter = 11;

enum Fields { fLine, fText, fCentred, fUseLength };

// The pages of this module differ only by these texts.
const TfrmFrameCliche::LinePageTexts kLinePages[] = {
    {PageInfoOf("TfrmFrameCliche"), "Read cliche from ECR", "Write cliche into ECR"},
    {PageInfoOf("TfrmFooter"), "Read footer from ECR", "Write footer into ECR"},
};

const TfrmFrameCliche::LinePageTexts& LinePageTextsOf(std::string_view className) {
    for (const auto& texts : kLinePages)
        if (texts.Page.ClassName == className)
            return texts;
    throw Error("No header or footer page class " + std::string(className));
}

std::string_view TrimLeft(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view Trim(std::string_view text) {
    text = TrimLeft(text);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string Padded(std::size_t pad, std::string_view text) {
    return std::string(pad, ' ') + std::string(text);
}

bool IsEndOfTable(const std::string& entry) {
    return !entry.empty() && entry.front() == 'D';
}

} // namespace

struct TfrmFrameCliche::ColumnData {
    const char* FieldName;
    int Width;     // the text column's follows LineWidth
    bool ReadOnly; // also shown dimmed: the page computes it
};

const TfrmFrameCliche::ColumnData TfrmFrameCliche::kColumns[] = {
    {"Line", 62, false},
    {"Text", kDefaultLineWidth* kPixelsPerCharacter, false},
    {"UseLength", 63, true},
};

// Read and write captions come from the page's texts (Setup). The centre
// button has no image here, so it shows "C".
struct TfrmFrameCliche::ActionData {
    ActionRole Role;
    const char* Name;
    const char* Caption;
    const char* Hint;
    void (TfrmFrameCliche::*Handler)();
    bool InMenu;
    bool SeparatorBefore;
    const char* ToolBarGroup;
};

const TfrmFrameCliche::ActionData TfrmFrameCliche::kActions[] = {
    {ActionRole::Read, "acReadCliche", "", "", &TfrmFrameCliche::acReadClicheExecute, true, false,
     "Cliche"},
    {ActionRole::Write, "acWriteCliche", "", "", &TfrmFrameCliche::acWriteClicheExecute, true, true,
     "Cliche"},
    {ActionRole::Other, "ToolButton2", " L ", "Left", &TfrmFrameCliche::ToolButton2Click, false,
     false, "Alignment"},
    {ActionRole::Other, "ToolButton3", "C", "Centre", &TfrmFrameCliche::ToolButton3Click, false,
     false, "Alignment"},
    {ActionRole::Other, "ToolButton4", " R ", "Right", &TfrmFrameCliche::ToolButton4Click, false,
     false, "Alignment"},
};

TfrmFrameCliche::TfrmFrameCliche(TPageHost& host) : TfrmFrameCliche(host, "TfrmFrameCliche") {}

TfrmFrameCliche::TfrmFrameCliche(TPageHost& host, std::string_view className)
    : TfrmBaseFrame(host), texts_(LinePageTextsOf(className)) {
    MemTable.AddField("Line", FieldType::Integer);
    MemTable.AddField("Text", FieldType::String, kDefaultLineWidth);
    MemTable.AddField("Centred", FieldType::Integer);
    MemTable.AddField("UseLength", FieldType::Integer);
    MemTable.SetKeyField("Line");
    MemTable.BeforePost = [this](tillora::MemTable& table) { MemTableBeforePost(table); };
    MemTable.AfterInsert = [this](tillora::MemTable& table) { MemTableAfterInsert(table); };

    for (const ColumnData& data : kColumns) {
        ColumnDef column;
        column.FieldName = data.FieldName;
        column.Width = data.Width;
        column.ReadOnly = data.ReadOnly;
        column.Dim = data.ReadOnly;
        columns_.push_back(std::move(column));
    }
    multiSelect_ = true;
    for (const ActionData& data : kActions) {
        PageAction action;
        action.Role = data.Role;
        action.Name = data.Name;
        action.Caption = data.Caption;
        action.Hint = data.Hint;
        action.Handler = [this, handler = data.Handler] { (this->*handler)(); };
        action.InMenu = data.InMenu;
        action.SeparatorBefore = data.SeparatorBefore;
        action.ToolBarGroup = data.ToolBarGroup;
        AddAction(std::move(action));
    }
    Setup(kDefaultLineWidth);
}

std::string TfrmFrameCliche::PageTitle() {
    return std::string(PageInfoOf("TfrmFrameCliche").Title);
}

std::string TfrmFrameCliche::Title() const {
    return std::string(texts_.Page.Title);
}

int TfrmFrameCliche::TableNumber() const {
    return texts_.Page.TableNumber;
}

void TfrmFrameCliche::SetupForModel(int lineWidth) {
    Setup(lineWidth);
}

void TfrmFrameCliche::Setup(int lineWidth) {
    lineWidth_ = lineWidth;
    MemTable.Close();
    MemTable.SetFieldSize(fText, lineWidth);
    MemTable.Open();

    ColumnByField("Line").Title = "Line";
    ColumnDef& text = ColumnByField("Text");
    text.Title = "Text";
    text.Width = lineWidth * kPixelsPerCharacter;
    ColumnByField("UseLength").Title = "*";

    for (auto [name, caption] : {std::pair{"acReadCliche", texts_.ReadCaption},
                                 std::pair{"acWriteCliche", texts_.WriteCaption}}) {
        PageAction& action = ActionByName(name);
        action.Caption = caption;
        action.Hint = caption;
    }
    DescriptionChanged();
}

void TfrmFrameCliche::acReadClicheExecute() {
    ReadCommand({.Question = kReadQuestion, .ProgressText = kReadProgress});
}

void TfrmFrameCliche::acWriteClicheExecute() {
    WriteCommand({.Question = kWriteQuestion, .ProgressText = kWriteProgress});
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

std::string TfrmFrameCliche::AlignLeft(std::string_view text, int /*width*/) {
    return std::string(TrimLeft(text));
}

std::string TfrmFrameCliche::AlignCentre(std::string_view text, int width) {
    const std::string_view s = Trim(text);
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    return s.size() < w ? Padded((w - s.size()) / 2, s) : std::string(s);
}

std::string TfrmFrameCliche::AlignRight(std::string_view text, int width) {
    const std::string_view s = Trim(text);
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    return w < s.size() ? std::string(s) : Padded(w - s.size(), s);
}

void TfrmFrameCliche::AlignSelected(Alignment align) {
    if (MemTable.Editing())
        MemTable.Post();
    if (selection_.empty())
        return;
    RunSuspended(
        [&] {
            for (Bookmark bookmark : selection_) {
                if (!MemTable.BookmarkValid(bookmark))
                    continue;
                MemTable.GotoBookmark(bookmark);
                MemTable.Edit();
                Field text = MemTable.Fields(fText);
                text.SetText(align(text.AsText(), lineWidth_));
                MemTable.Post();
            }
        },
        [] {});
}

void TfrmFrameCliche::MemTableAfterInsert(tillora::MemTable& table) {
    table.Fields(fUseLength).SetAsInteger(lineWidth_);
}

void TfrmFrameCliche::MemTableBeforePost(tillora::MemTable& table) {
    const std::string text = table.Fields(fText).AsText();
    const int size = table.FieldDefAt(fText).Size;
    table.Fields(fUseLength).SetAsInteger(size - static_cast<int>(Trim(text).size()));
    if (table.Fields(fLine).AsInteger() > MaxLines())
        throw Error(kIncorrectLines);
}

std::string TfrmFrameCliche::RowText() {
    std::string text = MemTable.Fields(fLine).AsText();
    text += kFieldSep;
    text += MemTable.Fields(fText).AsText();
    text += kFieldSep;
    return text;
}

void TfrmFrameCliche::ParseRows() {
    for (std::size_t i = 0; i < Rows->size(); ++i) {
        const std::string& row = (*Rows)[i];
        if (IsEndOfTable(row))
            break;
        const std::string entry = row.substr(0, kMaxRowText);
        const auto number = ParseInt64(GetField(entry, 1));
        const bool isLineNumber = number && *number >= std::numeric_limits<std::int32_t>::min() &&
                                  *number <= std::numeric_limits<std::int32_t>::max();
        const std::int64_t line = isLineNumber ? *number : static_cast<std::int64_t>(i);
        AppendRow([&] {
            MemTable.Fields(fLine).SetAsInteger(line);
            MemTable.Fields(fText).SetText(GetField(entry, 2));
        });
    }
}

} // namespace tillora
