// The base page's wiring and the read and write commands, run through a
// scripted host against a real kassgate with its simulated register.
#include "tests/support/KassgateProcess.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/operations/TableOperations.h"
#include "tool/pages/FrameCliche.h"
#include "tool/pages/FrameFooter.h"
#include "tool/pages/PageSetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace tillora {
namespace {

using test::ScriptedHost;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Pair;

// The title and table number checked below come from this entry.
constexpr PageInfo kBareInfo{"bare", "Bare page", 42};

// A page that only uses what the base gives.
class BarePage : public TfrmBaseFrame {
public:
    using TfrmBaseFrame::AddAction;
    using TfrmBaseFrame::RunOperation;
    // The using declarations make the base's protected AddAction and RunOperation callable from
    // the tests.
    explicit BarePage(TPageHost& host) : TfrmBaseFrame(host, kBareInfo) {}
};

// An operation that does nothing and counts its objects.
class CountedOperation : public TEcrCommThread {
public:
    // Counts live instances in a static shared across tests, so a test can see whether the
    // operation was freed.
    explicit CountedOperation(const ConnectionSettings& settings) : TEcrCommThread(settings) {
        ++alive;
    }
    ~CountedOperation() override { --alive; }
    static inline int alive = 0;

protected:
    void DoWork() override {}
};

// Covers a page that overrides nothing: no settings, so CheckSetting throws, and no rows until a
// command creates them.
TEST(BaseFrameTest, DefaultsOfAPageThatOverridesNothing) {
    ScriptedHost host;
    BarePage page(host);
    EXPECT_EQ(page.Title(), "Bare page"); // the catalog's entry it was given
    EXPECT_EQ(page.TableNumber(), 42);
    EXPECT_FALSE(page.HasSettings());
    EXPECT_THROW(page.CheckSetting(1, "0"), Error);
    EXPECT_EQ(page.Rows, nullptr);

    std::vector<int> told;
    // The callback is told the new decimal point on each SetDecPoint.
    page.OnDecPointChange = [&](int value) { told.push_back(value); };
    page.SetDecPoint(0);
    EXPECT_EQ(page.DecPoint(), 0);
    EXPECT_THAT(told, ElementsAre(0));

    // An action with no hint gets its caption as hint. Changing Hint after the first AddAction
    // leaves the stored first action unchanged, so actions are kept by value.
    PageAction action;
    action.Caption = "Do it";
    page.AddAction(action);
    action.Hint = "Own hint";
    page.AddAction(action);
    EXPECT_EQ(page.Actions()[0].Hint, "Do it");
    EXPECT_EQ(page.Actions()[1].Hint, "Own hint");
}

TEST(BaseFrameTest, AColumnThatNamesNoFieldIsRefusedAtSetup) {
    class Page : public TfrmBaseFrame {
    public:
        explicit Page(TPageHost& host) : TfrmBaseFrame(host, kBareInfo) {
            static const FieldSpec kFields[] = {{.Name = "Code"}, {.Name = "Name"}};
            BuildFields(kFields);
        }
        // Points the last column at a field name that no field has.
        void Misname() { columns_.back().FieldName = "Nmae"; }
        void Reorder() { SetColumnOrder({"Name", "Code"}); }
        void ReorderUnknown() { SetColumnOrder({"Name", "Price"}); }
    };
    ScriptedHost host;
    Page page(host);
    // SetColumnOrder takes field names; a name without a field throws at once.
    page.Reorder();
    EXPECT_EQ(page.Columns().front().FieldName, "Name");
    EXPECT_THROW(page.ReorderUnknown(), Error);
    // The first setup passes; the second, after the misnaming, must throw with the bad name in its
    // message.
    SetupPage(page, ModelList[0], 2);
    page.Misname();
    try {
        SetupPage(page, ModelList[0], 2);
        ADD_FAILURE() << "a column without a field was accepted";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Nmae"));
    }
}

// Both Post and Delete set the table's tag to 1; it is reset in between so the Delete is seen on
// its own. ClearTable removes rows but keeps the single field.
TEST(BaseFrameTest, PostsAndDeletesMarkTheTableModified) {
    ScriptedHost host;
    BarePage page(host);
    page.MemTable.AddField("Name", FieldType::String, 10);
    page.MemTable.Open();
    page.MemTable.Append();
    page.MemTable.Post();
    EXPECT_EQ(page.MemTable.Tag(), 1);
    page.MemTable.SetTag(0);
    page.MemTable.Delete();
    EXPECT_EQ(page.MemTable.Tag(), 1);
    page.MemTable.Append();
    page.MemTable.Post();
    page.ClearTable();
    EXPECT_TRUE(page.MemTable.IsEmpty());
    EXPECT_EQ(page.MemTable.FieldCount(), 1);
}

// The scripted Run checks that exactly one operation exists, records what it got, calls OnDone and
// then fails; the test checks that the page's rows and table 7 were handed over and that the
// operation is freed despite the failure.
TEST(BaseFrameTest, RunOperationHandsOverThePageAndFreesTheOperationWhenItFails) {
    ScriptedHost host;
    TfrmFooter page(host, PageNamed("footer"));
    page.Rows = std::make_unique<std::vector<std::string>>(std::vector<std::string>{"D"});
    page.Completes = Completion::Nothing;
    const std::vector<std::string>* handed = nullptr;
    std::int32_t table = 0;
    host.Run = [&](TEcrCommThread& operation) {
        EXPECT_EQ(CountedOperation::alive, 1);
        handed = operation.Rows;
        table = operation.TableNumber;
        operation.OnDone();
        throw Error("the link broke");
    };
    const std::vector<std::string>* rows = page.Rows.get();
    EXPECT_THROW(page.RunOperation(OperationClassOf<CountedOperation>, "caption"), Error); // public
    EXPECT_EQ(handed, rows);
    EXPECT_EQ(table, 7);
    EXPECT_EQ(page.Rows, nullptr); // OnDone is the page's OperationDone
    EXPECT_EQ(CountedOperation::alive, 0);
    EXPECT_THAT(host.Captions, ElementsAre("caption"));
}

// The commands against the simulated register.
class PageCommandsTest : public ::testing::Test {
protected:
    // One kassgate serves every test of the suite; the tests share its register state.
    static void SetUpTestSuite() { server = std::make_unique<test::KassgateProcess>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        host.Values.ServerIP = "127.0.0.1";
        host.Values.ServerPort = static_cast<std::uint16_t>(server->Port());
        // Log number 3 is what the progress captions below end in, "ECR 3".
        host.Values.EcrLogNo = 3;
    }

    static void Put(TfrmFrameCliche& page, int line, const std::string& text) {
        page.MemTable.Append();
        page.MemTable.FieldByName("Line").SetAsInteger(line);
        page.MemTable.FieldByName("Text").SetText(text);
        page.MemTable.Post();
    }

    // Reads column 0 as the line number and column 1 as the text, in table order.
    static std::vector<std::pair<std::int64_t, std::string>> Lines(TfrmFrameCliche& page) {
        std::vector<std::pair<std::int64_t, std::string>> lines;
        for (int row = 0; row < page.MemTable.RecordCount(); ++row)
            lines.emplace_back(page.MemTable.RowValue(row, 0).AsInteger(),
                               page.MemTable.RowValue(row, 1).AsText());
        return lines;
    }

    // Ten lines of the width, numbered and told apart by `tag`.
    static std::vector<std::pair<std::int64_t, std::string>> TenLines(const std::string& tag) {
        std::vector<std::pair<std::int64_t, std::string>> lines;
        for (int line = 1; line <= 10; ++line)
            lines.emplace_back(line, "  " + tag + " " + std::to_string(line));
        return lines;
    }

    void Fill(TfrmFrameCliche& page,
              const std::vector<std::pair<std::int64_t, std::string>>& lines) {
        for (const auto& [line, text] : lines)
            Put(page, static_cast<int>(line), text);
    }

    static inline std::unique_ptr<test::KassgateProcess> server;
    ScriptedHost host;
};

// A footer page writes ten lines and a fresh footer page reads them back from the same register;
// only the write asks, since the reader's table is empty.
TEST_F(PageCommandsTest, WritesTenLinesAndReadsThemBack) {
    TfrmFooter writer(host, PageNamed("footer"));
    Fill(writer, TenLines("FOOTER"));
    writer.MemTable.Locate("Line", Value(5));
    writer.acWriteClicheExecute();
    EXPECT_EQ(writer.CommandKind, OperationKind::Write);
    EXPECT_EQ(writer.Rows, nullptr);
    EXPECT_EQ(writer.MemTable.FieldByName("Line").AsInteger(), 5); // back on its line
    EXPECT_FALSE(writer.MemTable.ControlsDisabled());

    TfrmFooter reader(host, PageNamed("footer"));
    reader.acReadClicheExecute();
    EXPECT_THAT(host.Questions, ElementsAre("Write cliche to ECR\r\nAre you sure ?"));
    EXPECT_THAT(host.Captions, ElementsAre("Write cliche into ECR 3", "Read cliche from ECR 3"));
    EXPECT_THAT(Lines(reader), ElementsAreArray(TenLines("FOOTER")));
    // After a read the table stands on its first record.
    EXPECT_EQ(reader.MemTable.RecNo(), 1); // on the first row
    EXPECT_FALSE(reader.MemTable.ControlsDisabled());
    EXPECT_EQ(reader.Rows, nullptr);
    EXPECT_EQ(reader.CommandKind, OperationKind::Read);
}

TEST_F(PageCommandsTest, ReadingIntoRowsAsksAndNoKeepsEverything) {
    TfrmFrameCliche page(host, PageNamed("cliche"));
    Fill(page, {{1, "KEEP ME"}, {2, "AND ME"}});
    page.MemTable.First();
    page.MemTable.Edit();
    page.MemTable.FieldByName("Text").SetText("EDITED");
    host.Answers = {false};
    page.acReadClicheExecute();
    EXPECT_THAT(host.Questions,
                ElementsAre("Reading cliche from ECR will destroy existing cliche!\r\n"
                            "Are you sure ?"));
    EXPECT_THAT(host.Captions, IsEmpty());
    EXPECT_FALSE(page.MemTable.Editing()); // the pending edit was posted first
    EXPECT_THAT(Lines(page), ElementsAre(Pair(1, "EDITED"), Pair(2, "AND ME")));

    host.Answers = {false};
    page.acWriteClicheExecute();
    EXPECT_EQ(host.Questions.size(), 2u);
    EXPECT_THAT(host.Captions, IsEmpty());
}

// With nothing to lose there is no question, and the read fills the table from the register.
TEST_F(PageCommandsTest, ReadingIntoAnEmptyTableAsksNothing) {
    TfrmFrameCliche page(host, PageNamed("cliche"));
    page.acReadClicheExecute();
    EXPECT_THAT(host.Questions, IsEmpty());
    EXPECT_THAT(host.Captions, ElementsAre("Read cliche from ECR 3"));
    EXPECT_FALSE(page.MemTable.IsEmpty());
}

TEST_F(PageCommandsTest, ARefusedPendingEditStopsTheCommandBeforeItsQuestion) {
    TfrmFrameCliche page(host, PageNamed("cliche"));
    Put(page, 1, "ONE");
    page.MemTable.Append();
    page.MemTable.FieldByName("Line").SetAsInteger(11);
    EXPECT_THROW(page.acWriteClicheExecute(), Error);
    EXPECT_THROW(page.acReadClicheExecute(), Error);
    EXPECT_THAT(host.Questions, IsEmpty());
    EXPECT_THAT(host.Captions, IsEmpty());
}

// FreePort gives a port with nothing listening. The question is asked and answered yes by default,
// the connection then fails, and the rows, grid controls and handed-over rows all stay as they
// were.
TEST_F(PageCommandsTest, AFailedReadKeepsTheTableAndTheGridUsable) {
    const int closedPort = test::FreePort();
    host.Values.ServerPort = static_cast<std::uint16_t>(closedPort);
    TfrmFrameCliche page(host, PageNamed("cliche"));
    Fill(page, {{1, "KEPT AFTER YES"}});
    try {
        page.acReadClicheExecute();
        ADD_FAILURE() << "read from a closed port";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Connection refused"));
    }
    EXPECT_EQ(host.Questions.size(), 1u);
    EXPECT_THAT(Lines(page), ElementsAre(Pair(1, "KEPT AFTER YES")));
    EXPECT_TRUE(page.LastReadKeptRows());
    EXPECT_FALSE(page.MemTable.ControlsDisabled());
    EXPECT_NE(page.Rows, nullptr); // OperationDone never ran: the link did not open
}

TEST_F(PageCommandsTest, AFailedWriteReturnsToTheRememberedLine) {
    host.Values.ServerPort = static_cast<std::uint16_t>(test::FreePort());
    TfrmFrameCliche page(host, PageNamed("cliche"));
    Fill(page, {{1, "A"}, {4, "D"}, {7, "G"}});
    page.MemTable.Locate("Line", Value(4));
    EXPECT_THROW(page.acWriteClicheExecute(), Error);
    EXPECT_EQ(page.MemTable.FieldByName("Line").AsInteger(), 4);
    EXPECT_FALSE(page.MemTable.ControlsDisabled());
    EXPECT_THAT(Lines(page), ElementsAre(Pair(1, "A"), Pair(4, "D"), Pair(7, "G")));
}

// Rows were put in as 2 then 1 but are sent in line order, each as "line;text;" with spaces kept
// on both sides, e.g. {2, "   RIGHT"} gives "2;   RIGHT;", to table 6 by the write-all operation.
TEST_F(PageCommandsTest, WriteSendsLineAndTextWithLeadingSpaces) {
    TfrmFrameCliche page(host, PageNamed("cliche"));
    Fill(page, {{2, "   RIGHT"}, {1, "LEFT  "}});
    std::vector<std::string> sent;
    host.Run = [&](TEcrCommThread& operation) {
        EXPECT_NE(dynamic_cast<TWriteAllRecInTable*>(&operation), nullptr);
        EXPECT_EQ(operation.TableNumber, 6);
        sent = *operation.Rows;
        operation.OnDone();
    };
    page.acWriteClicheExecute();
    EXPECT_THAT(sent, ElementsAre("1;LEFT  ;", "2;   RIGHT;"));
}

} // namespace
} // namespace tillora
