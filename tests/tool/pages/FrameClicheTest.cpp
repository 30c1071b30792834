// The header and footer lines pages without the ECR: their setup, row checks,
// alignment and the parsing of lines read back.
#include "tool/pages/FrameCliche.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/pages/FrameFooter.h"
#include "tool/pages/FramePLUDatabase_QX_700_PLUS.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace tillora {
namespace {

using test::ScriptedHost;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// Both widths go to SetupForModel; in RowChecksPerModel a text one character longer than the width
// is refused ("too long"), while a text of exactly the width is accepted.
constexpr int kQx700 = 24; // characters per line of "QX-700 PLUS"
constexpr int kRt48 = 18;  // of "RT-48 PLUS"

// Appends and posts one line; raises what the post raises.
void Put(TfrmFrameCliche& page, std::int64_t line, const std::string& text) {
    page.MemTable.Append();
    page.MemTable.FieldByName("Line").SetAsInteger(line);
    page.MemTable.FieldByName("Text").SetText(text);
    // The page's row checks run in Post, so Put throws what Post throws. On a throw the appended
    // row stays in edit, and a caller that goes on must Cancel it.
    page.MemTable.Post();
}

// Reads every stored row by index, with column 0 as Line and column 1 as Text. Rows come back
// ordered by Line, not by insertion order: posting 2 and then 1 reads back as 1, 2.
std::vector<std::pair<std::int64_t, std::string>> Lines(TfrmFrameCliche& page) {
    std::vector<std::pair<std::int64_t, std::string>> lines;
    for (int row = 0; row < page.MemTable.RecordCount(); ++row)
        lines.emplace_back(page.MemTable.RowValue(row, 0).AsInteger(),
                           page.MemTable.RowValue(row, 1).AsText());
    return lines;
}

// The fixture's page is built from the "cliche" catalogue entry and is not yet set up for a model.
// Tests that need a particular width call SetupForModel first.
class FrameClicheTest : public ::testing::Test {
protected:
    ScriptedHost host;
    TfrmFrameCliche page{host, PageNamed("cliche")};
};

// The cliche and footer pages differ only by their catalogue entry: title, table number 6 or 7,
// and the word in their captions. Both keep the same action names and a limit of ten lines.
TEST(LinePagesTest, TitlesTablesAndCaptionsDifferOnlyByPage) {
    ScriptedHost host;
    TfrmFrameCliche cliche(host, PageNamed("cliche"));
    TfrmFooter footer(host, PageNamed("footer"));
    EXPECT_EQ(std::string(PageNamed("cliche").Title), "Cliche");
    EXPECT_EQ(std::string(PageNamed("footer").Title), "Footer");
    EXPECT_EQ(cliche.Title(), "Cliche");
    EXPECT_EQ(footer.Title(), "Footer");
    EXPECT_EQ(cliche.TableNumber(), 6);
    EXPECT_EQ(footer.TableNumber(), 7);
    EXPECT_EQ(cliche.MaxLines(), 10);
    EXPECT_EQ(footer.MaxLines(), 10);

    struct Case {
        TfrmFrameCliche* Page;
        const char* Read;
        const char* Write;
    };
    // Each case pairs a page with the captions it must show. The hints repeat the captions, and
    // the write action is preceded by a separator.
    for (const Case& c : {Case{&cliche, "Read cliche from ECR", "Write cliche into ECR"},
                          Case{&footer, "Read footer from ECR", "Write footer into ECR"}}) {
        c.Page->SetupForModel(kRt48);
        const PageAction* read = c.Page->FindAction(ActionRole::ReadAll);
        const PageAction* write = c.Page->FindAction(ActionRole::WriteAll);
        ASSERT_NE(read, nullptr);
        ASSERT_NE(write, nullptr);
        EXPECT_EQ(read->Name, "acReadCliche");
        EXPECT_EQ(read->Caption, c.Read);
        EXPECT_EQ(read->Hint, c.Read);
        EXPECT_EQ(write->Name, "acWriteCliche");
        EXPECT_EQ(write->Caption, c.Write);
        EXPECT_EQ(write->Hint, c.Write);
        EXPECT_TRUE(write->SeparatorBefore);
    }
}

// Setting up for a model empties the table, so the "OLD" row is gone. It also fires
// OnDescriptionChanged exactly once and sizes the Text field to the model's width.
TEST_F(FrameClicheTest, SetupSizesTheTextByTheModel) {
    int changes = 0;
    page.OnDescriptionChanged = [&] { ++changes; };
    Put(page, 1, "OLD");
    page.SetupForModel(kRt48);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(page.MemTable.Active());
    EXPECT_TRUE(page.MemTable.IsEmpty());
    EXPECT_EQ(page.LineWidth(), kRt48);
    EXPECT_EQ(page.MemTable.FieldByName("Text").Def().Size, kRt48);

    std::vector<std::pair<std::string, std::string>> columns;
    for (const ColumnDef& column : page.Columns())
        columns.emplace_back(column.FieldName, column.Title);
    EXPECT_THAT(columns,
                ElementsAre(Pair("Line", "Line"), Pair("Text", "Text"), Pair("UseLength", "*")));
    // The grid gives the Text column 11 units per character, so 18 characters make it 198 wide.
    EXPECT_EQ(page.Columns()[1].Width, kRt48 * 11);
    // UseLength is computed by the page, so its column, titled "*", cannot be edited.
    EXPECT_TRUE(page.Columns()[2].ReadOnly);
    EXPECT_TRUE(page.MultiSelect());
}

// Any action outside the read action's toolbar group counts as an alignment action here. All three
// must stay out of the menu and appear in left, centre, right order.
TEST_F(FrameClicheTest, AlignmentActionsHaveTheirOwnToolBarAndCaptions) {
    std::vector<std::tuple<std::string, std::string, std::string>> alignment;
    std::string readGroup = page.FindAction(ActionRole::ReadAll)->ToolBarGroup;
    for (const PageAction& action : page.Actions())
        if (action.ToolBarGroup != readGroup) {
            EXPECT_FALSE(action.InMenu);
            alignment.emplace_back(action.Name, action.Caption, action.Hint);
        }
    EXPECT_THAT(alignment, ElementsAre(std::tuple("ToolButton2", " L ", "Left"),
                                       std::tuple("ToolButton3", "C", "Centre"),
                                       std::tuple("ToolButton4", " R ", "Right")));
}

TEST(LinePagesTest, RowChecksPerModel) {
    struct Case {
        int Width;
        std::int64_t Line;
        std::string Text;
        int UseLength; // -1: refused
        const char* Error;
    };
    const Case cases[] = {
        {kQx700, 1, "HELLO", 19, ""},
        {kQx700, 1, "  AB  ", 22, ""},
        {kQx700, 1, std::string(24, 'X'), 0, ""},
        {kQx700, 1, std::string(24, ' '), 24, ""},
        {kQx700, 1, "", 24, ""},
        {kQx700, 1, std::string(25, 'X'), -1, "too long"},
        {kRt48, 1, std::string(18, 'X'), 0, ""},
        {kRt48, 1, std::string(19, 'X'), -1, "too long"},
        {kRt48, 2, "HI", 16, ""},
        {kQx700, 10, "LAST", 20, ""},
        {kQx700, 11, "ONE TOO MANY", -1, "Incorrect number of lines!"},
        {kQx700, 0, "ZERO", 20, ""},
        {kQx700, -5, "NEGATIVE", 16, ""},
    };
    // Each case gets a fresh host and page, so the rows and Tag of one case cannot affect the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " " << c.Line << " '" << c.Text << "'");
        ScriptedHost host;
        TfrmFrameCliche page(host, PageNamed("cliche"));
        page.SetupForModel(c.Width);
        // A refused row is never stored: Post throws, the table stays empty and Tag stays 0, so
        // the page is not marked dirty.
        if (c.UseLength < 0) {
            try {
                Put(page, c.Line, c.Text);
                ADD_FAILURE() << "accepted";
            } catch (const Error& e) {
                EXPECT_THAT(e.what(), HasSubstr(c.Error));
            }
            EXPECT_TRUE(page.MemTable.IsEmpty());
            EXPECT_TRUE(page.MemTable.Editing()); // the row stays in edit
            EXPECT_EQ(page.MemTable.Tag(), 0);
            continue;
        }
        Put(page, c.Line, c.Text);
        EXPECT_EQ(page.MemTable.FieldByName("UseLength").AsInteger(), c.UseLength);
        EXPECT_EQ(page.MemTable.Tag(), 1); // MarkDirty
    }
}

TEST_F(FrameClicheTest, NewLineStartsWithTheWholeWidthAndKeysAreUnique) {
    page.SetupForModel(kRt48);
    page.MemTable.Append();
    EXPECT_EQ(page.MemTable.FieldByName("UseLength").AsInteger(), kRt48);
    // Cancel drops the empty appended row so that the next Put starts from browse mode.
    page.MemTable.Cancel();

    Put(page, 2, "B");
    Put(page, 1, "A");
    EXPECT_THAT(Lines(page), ElementsAre(Pair(1, "A"), Pair(2, "B")));
    EXPECT_THROW(Put(page, 2, "AGAIN"), Error);
    // The refused duplicate is still in edit after the failed Post. Cancelling it leaves the two
    // original rows untouched.
    page.MemTable.Cancel();
    EXPECT_THAT(Lines(page), ElementsAre(Pair(1, "A"), Pair(2, "B")));
}

// A line added with "+" can be written as it is: it takes the first number no
// line has; with every number taken it has none, and is refused at once.
TEST_F(FrameClicheTest, ANewLineTakesTheFirstFreeNumber) {
    page.SetupForModel(kQx700);
    MemTable& table = page.MemTable;
    for (int line : {1, 2, 4, 0})
        Put(page, line, "X");
    table.Append();
    EXPECT_EQ(table.FieldByName("Line").AsInteger(), 3);
    table.Post();
    // After 5 to 10 are added, all eleven numbers 0 to 10 are taken, so Append leaves Line null.
    for (int line = 5; line <= 10; ++line)
        Put(page, line, "X");
    table.Append();
    EXPECT_TRUE(table.FieldByName("Line").IsNull());
    try {
        table.Post();
        ADD_FAILURE() << "a line without a number was taken";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "Incorrect number of lines!\r\nThe line has no number: give it one up to 10.");
    }
    table.Cancel();
    EXPECT_EQ(table.RecordCount(), 11);
}

TEST(LinePagesTest, AlignedTexts) {
    using Align = std::string (*)(std::string_view, int);
    const Align left = &TfrmFrameCliche::AlignLeft;
    const Align centre = &TfrmFrameCliche::AlignCentre;
    const Align right = &TfrmFrameCliche::AlignRight;
    const std::string full(24, 'X');
    const std::string oneShort(23, 'X');
    struct Case {
        Align Function;
        std::string Text;
        int Width;
        std::string Expected;
    };
    // Left removes only leading blanks. Centre and right trim both ends, then pad on the left:
    // centre by (width − length) / 2, and right up to the width. A trimmed text at or over the
    // width is returned as it is, and an empty one yields 12 or 18 blanks.
    const Case cases[] = {
        {left, "   AB  ", 24, "AB  "},
        {left, "AB", 24, "AB"},
        {left, "    ", 24, ""},
        {centre, "ABC", 24, std::string(10, ' ') + "ABC"}, // (24 - 3) / 2 rounds down
        {centre, "  ABCD  ", 24, std::string(10, ' ') + "ABCD"},
        {centre, oneShort, 24, oneShort},
        {centre, full, 24, full},
        {centre, "  " + full, 24, full},
        {centre, "    ", 24, std::string(12, ' ')},
        {centre, "AB", 18, std::string(8, ' ') + "AB"},
        {right, "ABC ", 24, std::string(21, ' ') + "ABC"},
        {right, oneShort, 24, " " + oneShort},
        {right, full, 24, full},
        {right, " " + full + " ", 24, full},
        {right, full, 18, full}, // wider than the line: unchanged
        {right, "", 18, std::string(18, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.Text + "' width " + std::to_string(c.Width));
        EXPECT_EQ(c.Function(c.Text, c.Width), c.Expected);
    }
}

// No SetupForModel is called here, yet right alignment pads to 24 (21 blanks + "ONE"). So the
// fresh page's line width matches the QX-700 width.
TEST_F(FrameClicheTest, AlignsOnlyTheSelectedLines) {
    Put(page, 1, "ONE");
    Put(page, 2, "TWO");
    Put(page, 3, "THREE");
    page.MemTable.First();
    // The selection holds bookmarks of the first and last rows. "TWO" is not selected and must
    // stay unchanged through every alignment.
    page.Selection().push_back(page.MemTable.GetBookmark());
    page.MemTable.Last();
    page.Selection().push_back(page.MemTable.GetBookmark());

    page.ToolButton4Click();
    EXPECT_THAT(Lines(page), ElementsAre(Pair(1, std::string(21, ' ') + "ONE"), Pair(2, "TWO"),
                                         Pair(3, std::string(19, ' ') + "THREE")));
    // Aligned rows are posted, so UseLength follows the new text: 24 − 3 = 21 for "ONE".
    EXPECT_EQ(page.MemTable.RowValue(0, 3).AsInteger(), 21); // posted: UseLength kept up
    EXPECT_FALSE(page.MemTable.ControlsDisabled());

    // Centring starts from the trimmed text: (24 − 3) / 2 = 10 blanks for "ONE" and (24 − 5) / 2 =
    // 9 for "THREE".
    page.ToolButton3Click();
    EXPECT_THAT(Lines(page), ElementsAre(Pair(1, std::string(10, ' ') + "ONE"), Pair(2, "TWO"),
                                         Pair(3, std::string(9, ' ') + "THREE")));
    page.ToolButton2Click();
    EXPECT_THAT(Lines(page), ElementsAre(Pair(1, "ONE"), Pair(2, "TWO"), Pair(3, "THREE")));
}

// An alignment posts any pending edit before it looks at the selection. With nothing selected, the
// posted edit is its only effect, and the leading blanks of "  EDITED" are kept.
TEST_F(FrameClicheTest, AlignmentPostsAPendingEditFirstAndNeedsASelection) {
    Put(page, 1, "ONE");
    page.MemTable.Edit();
    page.MemTable.FieldByName("Text").SetText("  EDITED");
    page.ToolButton2Click(); // nothing selected: only the edit is posted
    EXPECT_FALSE(page.MemTable.Editing());
    EXPECT_THAT(Lines(page), ElementsAre(Pair(1, "  EDITED")));

    page.MemTable.Append();
    page.MemTable.FieldByName("Line").SetAsInteger(11);
    EXPECT_THROW(page.ToolButton3Click(), Error);
    EXPECT_THAT(Lines(page), ElementsAre(Pair(1, "  EDITED")));
}

TEST_F(FrameClicheTest, ParsesLinesReadBack) {
    page.Rows = std::make_unique<std::vector<std::string>>(
        std::vector<std::string>{"3;THANK YOU;", "99999999999;TOO BIG;", "LINE;FROM POSITION;",
                                 "5;NO SECOND FIELD", "D", "7;AFTER THE END;"});
    page.Completes = Completion::ParseAll;
    page.OperationDone();
    // A first field that is no line number counts the entry's position from 0.
    EXPECT_THAT(Lines(page), ElementsAre(Pair(1, "TOO BIG"), Pair(2, "FROM POSITION"),
                                         Pair(3, "THANK YOU"), Pair(5, "")));
    // After parsing, OperationDone releases the answer rows.
    EXPECT_EQ(page.Rows, nullptr);
}

TEST_F(FrameClicheTest, ParsingStopsAtARefusedLineAndKeepsTheRowsBefore) {
    page.Rows = std::make_unique<std::vector<std::string>>(
        std::vector<std::string>{"1;FIRST;", "11;TOO FAR;", "2;NEVER;"});
    page.Completes = Completion::ParseAll;
    try {
        page.OperationDone();
        ADD_FAILURE() << "accepted line 11";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "Incorrect number of lines!\r\nLine 11: the page holds lines up to 10.");
    }
    EXPECT_THAT(Lines(page), ElementsAre(Pair(1, "FIRST")));
    EXPECT_FALSE(page.MemTable.Editing()); // the refused row is not left behind
    // The parse threw before the rows could be released, so Rows is still set.
    EXPECT_NE(page.Rows, nullptr);
}

// With Completion::Nothing, an answer such as a write's is dropped unparsed, but Rows is still
// released.
TEST_F(FrameClicheTest, WriteAnswersAreNotParsed) {
    page.Rows = std::make_unique<std::vector<std::string>>(std::vector<std::string>{"1;A;"});
    page.Completes = Completion::Nothing;
    page.OperationDone();
    EXPECT_TRUE(page.MemTable.IsEmpty());
    EXPECT_EQ(page.Rows, nullptr);
}

// Every catalogue entry builds a page whose title and table number match the entry. The casts then
// check that each of three names builds its own class.
TEST(PageFactoryTest, BuildsTheLinePagesByClassName) {
    ScriptedHost host;
    for (const PageInfo& info : AllPages()) {
        std::unique_ptr<TfrmBaseFrame> page = CreatePage(info, host);
        EXPECT_EQ(page->Title(), info.Title);
        EXPECT_EQ(page->TableNumber(), info.TableNumber);
    }
    ScriptedHost other;
    EXPECT_NE(dynamic_cast<TfrmFooter*>(CreatePage(*FindPage("footer"), other).get()), nullptr);
    EXPECT_NE(dynamic_cast<TfrmFrameCliche*>(CreatePage(*FindPage("cliche"), other).get()),
              nullptr);
    EXPECT_NE(
        dynamic_cast<TfrmPLUDatabase_QX_700_PLUS*>(CreatePage(*FindPage("items"), other).get()),
        nullptr);
}

} // namespace
} // namespace tillora
