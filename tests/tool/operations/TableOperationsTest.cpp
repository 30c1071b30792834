/*
 * Runs each table operation against a FakeEcrServer and checks the exact requests between
 * COP_REQUEST (command 1) and COP_DISC (command 2). It also checks the rows left in the page's
 * vector, the error text and how often OnDone ran. Session points an operation's Rows at its own
 * vector and counts OnDone. Each case shapes the fake with SetRow, SetSale, Script, Fail or Stall
 * before the run. The cancellation cases run on a second thread and cancel once the fake reports
 * the stalled request.
 */
#include "tool/operations/TableOperations.h"

#include "tests/tool/operations/FakeEcrServer.h"

#include <atomic>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tillora {
namespace {

using testing::FakeEcrServer;
using testing::Request;

using Rows = std::vector<std::string>;
using Requests = std::vector<Request>;

const Request kCopRequest{1, ""};
const Request kCopDisc{2, ""};

// One run of an operation against a fake ECR server: the page's rows, its
// completion count and the server's view.
class Session {
public:
    // Members are built in declaration order, so ecr exists before values_ takes its host and
    // port. The 7 is the ECR logical number that the delete-all status names.
    Session() : values_{ecr.Host(), ecr.Port(), "", 7}, settings_(values_) {}

    std::unique_ptr<TEcrCommThread> Make(OperationClass operationClass, int table = 6) {
        auto operation = operationClass(settings_);
        // The operation reads and fills this session's rows, so cases set s.rows before Run and
        // inspect it afterwards.
        operation->Rows = &rows;
        operation->TableNumber = table;
        operation->OnDone = [this] { ++doneCalls; };
        return operation;
    }

    // Runs the operation to its end; the message of its error, or "".
    std::string Run(TEcrCommThread& operation) {
        try {
            RunToEnd(operation);
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    }
    std::string Run(OperationClass operationClass, int table = 6) {
        return Run(*Make(operationClass, table));
    }

    // The requests between COP_REQUEST and COP_DISC, checking both are there.
    Requests Commands() const {
        Requests all = ecr.Requests();
        // If fewer than two requests arrived, the case fails and the list is empty, which keeps
        // the slice below in range.
        EXPECT_GE(all.size(), 2u);
        if (all.size() < 2)
            return {};
        EXPECT_EQ(all.front(), kCopRequest);
        EXPECT_EQ(all.back(), kCopDisc);
        return Requests(all.begin() + 1, all.end() - 1);
    }

    FakeEcrServer ecr;
    Rows rows;
    int doneCalls = 0;
    ConnectionValues& Values() { return values_; }

private:
    ConnectionValues values_;
    ConnectionSettingsOf<ConnectionValues> settings_;
};

// Reads(6, {1, 2}) gives the command 9 requests "6;1;" and "6;2;".
Requests Reads(int table, std::initializer_list<int> rows) {
    Requests out;
    for (int row : rows)
        out.push_back({9, std::to_string(table) + ";" + std::to_string(row) + ";"});
    return out;
}

TEST(TableOperationsTest, ReadAllFollowsTheRowsTheEcrAnswers) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> table;
        struct Scripted {
            std::string Text;
            int Result = 0;
            std::string Answer;
            int Times = FakeEcrServer::kEveryTime;
        };
        std::vector<Scripted> scripts;
        Rows rows;
        Requests asked;
    };
    const std::vector<Case> cases{
        {"rows to the D",
         {{1, "HELLO;"}, {2, "WORLD;"}},
         {},
         {"1;HELLO;", "2;WORLD;", "D"},
         Reads(6, {1, 2, 3})},
        {"empty table", {}, {}, {"D"}, Reads(6, {1})},
        {"skipped rows", {{5, "A;"}, {6, "B;"}}, {}, {"5;A;", "6;B;", "D"}, Reads(6, {1, 6, 7})},
        {"the ECR's refusal ends quietly",
         {{1, "A;"}},
         {{"6;2;", 13, "E4"}},
         {"1;A;"},
         Reads(6, {1, 2})},
        {"empty table with RESULT 13", {}, {{"6;1;", 13, "E7"}}, {}, Reads(6, {1})},
        {"a row the ECR did not answer is asked again",
         {{1, "A;"}, {2, "B;"}},
         {{"6;2;", 13, "E", 2}},
         {"1;A;", "2;B;", "D"},
         Reads(6, {1, 2, 2, 2, 3})},
        {"field 1 not a number",
         {{2, "B;"}},
         {{"6;1;", 0, "0;x;A;"}},
         {"x;A;", "2;B;", "D"},
         Reads(6, {1, 2, 3})},
        {"answers out of order are followed",
         {},
         {{"6;1;", 0, "0;5;E;"}, {"6;6;", 0, "0;2;B;"}, {"6;3;", 0, "D"}},
         {"5;E;", "2;B;", "D"},
         Reads(6, {1, 6, 3})},
    };
    // The read asks the row after the one answered. In "skipped rows", row 1 is answered by 5, so
    // 6 is asked, then 7 gets D. When field 1 is "x", the row after the asked one follows. RESULT
    // 13 with "E4" ends the read quietly, while 13 with "E" asks the row again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        for (const auto& [row, fields] : c.table)
            s.ecr.SetRow(6, row, fields);
        for (const auto& scripted : c.scripts)
            s.ecr.Script(9, scripted.Text, scripted.Result, scripted.Answer, scripted.Times);
        // The left-over row is gone afterwards, so the read replaces the page's rows. A final D
        // answer is kept as a row.
        s.rows = {"left over"};
        EXPECT_EQ(s.Run(OperationClassOf<TReadAllRecInTable>), "");
        EXPECT_EQ(s.rows, c.rows);
        EXPECT_EQ(s.Commands(), c.asked);
        EXPECT_EQ(s.doneCalls, 1);
    }
}

TEST(TableOperationsTest, StatusIsShownThroughTheHostBeforeTheCommandItAnnounces) {
    class CountingHost : public TOperationHost {
    public:
        void RunOnHostThread(const std::function<void()>& call) override {
            ++calls;
            call();
        }
        int calls = 0;
    } host;
    Session s;
    s.ecr.SetRow(6, 1, "A;");
    // The observer runs on the server thread and OnProgress on another, so both append under one
    // mutex. The order shows each status arriving before the request it announces.
    std::mutex mutex;
    std::vector<std::string> events;
    s.ecr.OnRequest([&](const Request& r) {
        std::lock_guard lock(mutex);
        events.push_back(std::to_string(r.Cmd) + ":" + r.Text);
    });
    auto operation = s.Make(OperationClassOf<TReadAllRecInTable>);
    operation->SetHost(host);
    operation->OnProgress = [&](TSmProgressThread&, const std::string& text) {
        std::lock_guard lock(mutex);
        events.push_back(text);
    };
    EXPECT_EQ(s.Run(*operation), "");
    // No status comes before COP_REQUEST or COP_DISC. Row 2 is announced even though its answer is
    // D.
    EXPECT_EQ(events, (std::vector<std::string>{"1:", "Read row 1 from table 6", "9:6;1;",
                                                "Read row 2 from table 6", "9:6;2;", "2:"}));
    EXPECT_EQ(host.calls, 3); // two statuses and OnDone
    EXPECT_EQ(operation->StatusText(), "Read row 2 from table 6");
}

TEST(TableOperationsTest, AReadStopsOnlyWhereItWouldAskARowAgain) {
    // A peer that answers an earlier row again and again would be read for ever.
    struct Case {
        const char* name;
        const char* text; // the request answered with row 1
        std::string error;
        Rows rows;
        Requests asked;
    };
    const std::vector<Case> cases{
        {"row 1 for row 2",
         "6;2;",
         "The ECR answered row 1 of table 6 when row 2 was asked, and row 2 has already been "
         "asked in this read; the read was stopped.",
         {"1;A;", "1;A;"},
         Reads(6, {1, 2})},
        {"row 1 for row 4",
         "6;4;",
         "The ECR answered row 1 of table 6 when row 4 was asked, and row 2 has already been "
         "asked in this read; the read was stopped.",
         {"1;A;", "2;B;", "3;C;", "1;A;"},
         Reads(6, {1, 2, 3, 4})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.ecr.SetRow(6, 1, "A;");
        s.ecr.SetRow(6, 2, "B;");
        s.ecr.SetRow(6, 3, "C;");
        // Every arrival of c.text is answered with row 1. For "6;2;": ask 1, get 1; ask 2, get 1;
        // the next ask would be 2 again, so the read stops with both copies kept. For "6;4;", rows
        // 1 to 3 are read, then 4 gets row 1 and the next ask, 2, repeats.
        s.ecr.Script(9, c.text, 0, "0;1;A;");
        EXPECT_EQ(s.Run(OperationClassOf<TReadAllRecInTable>), c.error);
        EXPECT_EQ(s.rows, c.rows);
        EXPECT_EQ(s.Commands(), c.asked);
    }
}

TEST(TableOperationsTest, ATableLongerThanTheRowLimitStopsTheRead) {
    // A peer that never ends a table: the read stops at its limit and says so,
    // whether the rows are kept or not.
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "rows kept" : "rows not kept");
        Session s;
        for (int row = 1; row <= 20; ++row)
            s.ecr.SetRow(6, row, "A;");
        auto operation = s.Make(OperationClassOf<TReadAllRecInTable>);
        // MaxRows is a member of the concrete class, hence the cast. With 20 rows and a limit of
        // 10, exactly 10 requests go out.
        static_cast<TReadAllRecInTable&>(*operation).MaxRows = 10;
        // With Rows null, the read still stops at the limit; only the handing over is skipped, so
        // s.rows stays empty.
        if (!kept)
            operation->Rows = nullptr;
        EXPECT_EQ(s.Run(*operation), "Table 6 has more than 10 rows; the read was stopped.");
        EXPECT_EQ(s.rows.size(), kept ? 10u : 0u);
        EXPECT_EQ(s.Commands().size(), 10u);
    }
}

TEST(TableOperationsTest, ARegisterThatKeepsNotAnsweringFailsTheRead) {
    // A dead line must not look like the end of the table: the rows read so
    // far are handed over, and the read reports that it was cut short.
    Session s;
    s.ecr.SetRow(6, 1, "A;");
    s.ecr.SetRow(6, 2, "B;");
    // Row 2 always gets RESULT 13 with "E", unlike the "E4" refusal, so it is asked three times
    // before the read fails. Row 1 is still handed over and OnDone still runs.
    s.ecr.Script(9, "6;2;", 13, "E");
    const std::string error = s.Run(OperationClassOf<TReadAllRecInTable>);
    EXPECT_THAT(error, ::testing::EndsWith("Block from ECR: E\r\n\r\nRow 2 of table 6 was asked 3 "
                                           "times without an answer from the ECR (the line to it "
                                           "failed, or it failed the command); the table was not "
                                           "read to its end."));
    EXPECT_EQ(s.Commands(), Reads(6, {1, 2, 2, 2}));
    EXPECT_EQ(s.rows, Rows{"1;A;"});
    EXPECT_EQ(s.doneCalls, 1);
}

TEST(TableOperationsTest, ErrorInTheTransferStillClosesTheLinkAndHandsOverTheRows) {
    Session s;
    s.ecr.SetRow(6, 1, "A;");
    // RESULT 5 is final at once. Row 2 is not asked again, yet the rows read so far are handed
    // over and COP_DISC is still sent.
    s.ecr.Script(9, "6;2;", 5, "");
    const std::string error = s.Run(OperationClassOf<TReadAllRecInTable>);
    EXPECT_EQ(error, "Error in command !\r\nError: 5\r\nSyntax error in command");
    EXPECT_EQ(s.Commands(), Reads(6, {1, 2}));
    EXPECT_EQ(s.rows, Rows{"1;A;"});
    EXPECT_EQ(s.doneCalls, 1);
}

TEST(TableOperationsTest, ErrorReachesTheHostAsTheCommonClassWithItsMessageOnly) {
    Session s;
    // Unlike in the read-all cases, RESULT 13 to a row the page named is an error. Its message
    // lists the command, the code and both blocks.
    s.ecr.Script(9, "6;1;", 13, "E42");
    auto operation = s.Make(OperationClassOf<TReadRowRecInTable>);
    s.rows = {"1"};
    try {
        RunToEnd(*operation);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(typeid(e), typeid(Error));
        EXPECT_EQ(std::string(e.what()), "ECR reports \"Error\" in command \r\n\r\nSET: 5 Command: "
                                         "9 Error code: 13\r\nBlock to ECR: 6;1;\r\nBlock from "
                                         "ECR: E42\r\n");
    }
    EXPECT_EQ(operation->Error(), nullptr); // handed over
    EXPECT_TRUE(operation->Finished());
}

TEST(TableOperationsTest, ReadRowsReadsTheNumberedEntries) {
    Session s;
    s.ecr.SetRow(6, 3, "C;");
    s.ecr.SetRow(6, 7, "G;");
    s.ecr.SetRow(6, 3000000000LL, "BIG;");
    // "x" and "" are skipped without a request. 3000000000 needs 64 bits. The answers replace the
    // numbers in the page's rows.
    s.rows = {"3", "x", "", "7", "3000000000"};
    EXPECT_EQ(s.Run(OperationClassOf<TReadRowRecInTable>), "");
    EXPECT_EQ(s.rows, (Rows{"3;C;", "7;G;", "3000000000;BIG;"}));
    EXPECT_EQ(s.Commands(), (Requests{{9, "6;3;"}, {9, "6;7;"}, {9, "6;3000000000;"}}));
    EXPECT_EQ(s.doneCalls, 1);
}

TEST(TableOperationsTest, WriteTakesTheRowNumberFromFieldOneOrThePosition) {
    struct Case {
        const char* name;
        Rows rows;
        Requests written;
    };
    // An unnumbered first entry becomes row 1, and "B;" after row 1 becomes row 2. A numbered
    // entry keeps its field 1, negative or 64-bit. The 300-z entry goes out as "6;2;" plus 246
    // z's, 250 characters.
    const std::vector<Case> cases{
        {"numbered and unnumbered", {"ABC;DEF;", "4;DEF;"}, {{6, "6;1;ABC;DEF;"}, {6, "6;4;DEF;"}}},
        {"position counts from 0", {"1;A;", "B;"}, {{6, "6;1;A;"}, {6, "6;2;B;"}}},
        {"negative and 64-bit",
         {"-3;X;", "3000000000;Y;"},
         {{6, "6;-3;X;"}, {6, "6;3000000000;Y;"}}},
        {"only the first 255 characters",
         {"2;" + std::string(300, 'z')},
         {{6, "6;2;" + std::string(250 - 4, 'z')}}},
        {"nothing to write", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.rows = c.rows;
        EXPECT_EQ(s.Run(OperationClassOf<TWriteAllRecInTable>), "");
        EXPECT_EQ(s.Commands(), c.written);
        // Writing leaves the page's rows unchanged.
        EXPECT_EQ(s.rows, c.rows);
        EXPECT_EQ(s.doneCalls, 1);
    }
}

TEST(TableOperationsTest, AWriteWhoseAnswerWasLostIsSentAgain) {
    struct Case {
        const char* name;
        int result;
        const char* answer;
        int times; // the answers to row 5 that are not its confirmation
        std::string error;
        int sent; // writes of row 5
    };
    const std::vector<Case> cases{
        {"lost once", 13, "E", 1, "", 2},
        {"lost twice", 13, "E", 2, "", 3},
        {"lost three times", 13, "E", 3, "Sent 3 times without an answer", 3},
        {"the register's own refusal is final", 13, "E4", 1, "Refused by the ECR", 1},
        {"other errors are final", 22, "", 1, "Refused by the ECR", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.rows = {"1;A;", "5;B;", "7;C;"};
        // Row 5's write gets c.times answers of c.result and c.answer before the fake's default
        // RESULT 0. RESULT 13 with "E" is sent again, up to 3 sends in all. "E4", or RESULT 22, is
        // final on the first answer. Once row 5 fails, row 7 is never sent.
        s.ecr.Script(6, "6;5;B;", c.result, c.answer, c.times);
        const std::string error = s.Run(OperationClassOf<TWriteAllRecInTable>);
        if (c.error.empty()) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_THAT(error, ::testing::HasSubstr(c.error));
        }
        Requests written{{6, "6;1;A;"}};
        // Expected: row 1 once, row 5 c.sent times, and row 7 only when the write succeeded.
        written.insert(written.end(), static_cast<std::size_t>(c.sent), {6, "6;5;B;"});
        if (c.error.empty())
            written.push_back({6, "6;7;C;"});
        EXPECT_EQ(s.Commands(), written);
        EXPECT_EQ(s.doneCalls, 1);
    }
}

TEST(TableOperationsTest, AnInterruptedWriteSaysWhichRowsWereConfirmedInFlightAndNeverSent) {
    struct Case {
        const char* name;
        const char* failing; // the write that fails
        int result;          // its RESULT; 0: its answer never comes
        const char* answer;
        std::string where;
    };
    // Row 0 refused: nothing is confirmed and rows 5, 7 and 9 are never sent. Row 7 lost: rows 0
    // and 5 are confirmed and row 9 is never sent. Stalled row 9: rows 0, 5 and 7 are confirmed.
    const std::vector<Case> cases{
        {"first row refused", "6;0;A;", 5, "",
         "Error: 5\r\nSyntax error in command\r\nConfirmed by the ECR: none of the 4 rows."
         "\r\nRefused by the ECR, so not written: row 0.\r\nNever sent: 3 rows, from row 5 on."},
        {"answer lost on every attempt", "6;7;C;", 13, "E",
         "Block from ECR: E\r\n\r\nConfirmed by the ECR: the first 2 rows of the 4, the last "
         "one row 5.\r\nSent 3 times without an answer, so the ECR may or may not hold it: row "
         "7.\r\nNever sent: 1 row, from row 9 on."},
        {"no answer before the deadline", "6;9;D;", 0, "",
         " did not answer within 1 s; the link was closed.\r\nConfirmed by the ECR: the first 3 "
         "rows of the 4, the last one row 7.\r\nSent without an answer, so the ECR may or may "
         "not hold it: row 9.\r\nNever sent: none."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        // One second, so the stalled case, which the fake reads and never answers, ends quickly.
        s.Values().LinkTimeout = 1;
        s.rows = {"0;A;", "5;B;", "7;C;", "9;D;"};
        if (c.result == 0)
            s.ecr.Stall(6, c.failing);
        else
            s.ecr.Script(6, c.failing, c.result, c.answer);
        auto operation = s.Make(OperationClassOf<TWriteAllRecInTable>);
        // As a page does: the rows are its own again once it is handed them.
        operation->OnDone = [&s] { std::vector<std::string>().swap(s.rows); };
        EXPECT_THAT(s.Run(*operation), ::testing::EndsWith(c.where));
    }
}

TEST(TableOperationsTest, EntriesWithoutANumberAreRefusedBeforeTheLinkOpens) {
    struct Case {
        const char* name;
        OperationClass operation;
        Rows rows;
        std::string message;
    };
    // Every entry is checked before connecting. Entry numbers in the messages count from 1. The
    // write refuses an empty field 1 or a number past 64 bits, and the delete refuses an empty or
    // non-numeric one. No link is opened, OnDone does not run and the rows stay as they were.
    const std::vector<Case> cases{
        {"write, empty field 1",
         OperationClassOf<TWriteAllRecInTable>,
         {"1;A;", ";B;"},
         "Entry 2 has no usable row number: \"\". Nothing has been written."},
        {"write, number out of range",
         OperationClassOf<TWriteAllRecInTable>,
         {"99999999999999999999;X;"},
         "Entry 1 has no usable row number: \"99999999999999999999\". Nothing has been written."},
        {"delete, empty field 1",
         OperationClassOf<TDeleteSelectedItems>,
         {"5;", ";X;"},
         "Entry 2 names no item: \"\". Nothing has been deleted."},
        {"delete, not a number",
         OperationClassOf<TDeleteSelectedItems>,
         {"\xC0\xC1;"},
         "Entry 1 names no item: \"\xD0\x90\xD0\x91\". Nothing has been deleted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.rows = c.rows;
        EXPECT_EQ(s.Run(c.operation), c.message);
        EXPECT_EQ(s.ecr.Connections(), 0);
        EXPECT_EQ(s.doneCalls, 0);
        EXPECT_EQ(s.rows, c.rows);
    }
}

TEST(TableOperationsTest, OperationsThatNeedRowsDoNothingWithout) {
    // With no rows, these three operations neither connect, call OnDone nor report an error.
    for (const OperationClass operationClass :
         {OperationClassOf<TWriteAllRecInTable>, OperationClassOf<TDeleteSelectedItems>,
          OperationClassOf<TReadItemReport>}) {
        Session s;
        auto operation = s.Make(operationClass);
        operation->Rows = nullptr;
        EXPECT_EQ(s.Run(*operation), "");
        EXPECT_EQ(s.ecr.Connections(), 0);
        EXPECT_EQ(s.doneCalls, 0);
    }
}

TEST(TableOperationsTest, DeleteAllSendsCommand12AlsoWhenCommand13Fails) {
    struct Case {
        const char* name;
        int failing;
        std::string error;
    };
    // Command 13 failing with RESULT 13 is passed over and 12 is still sent. Command 12 failing
    // with RESULT 22 is the error, yet COP_DISC is sent before it is reported.
    const std::vector<Case> cases{
        {"both work", 0, ""},
        {"CMD 13 fails", 13, ""},
        {"CMD 12 fails", 12, "Error in command !\r\nError: 22\r\nCommand to ECR is not executed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.ecr.SetRow(0, 1, "ITEM;");
        if (c.failing != 0)
            s.ecr.Fail(c.failing, c.failing == 13 ? 13 : 22);
        std::vector<std::string> statuses;
        auto operation = s.Make(OperationClassOf<TDeleteAllItems>);
        operation->OnProgress = [&](TSmProgressThread&, const std::string& text) {
            statuses.push_back(text);
        };
        EXPECT_EQ(s.Run(*operation), c.error);
        EXPECT_EQ(s.Commands(), (Requests{{13, ""}, {12, ""}})); // closed before the error
        EXPECT_EQ(statuses, Rows{"Delete ALL items from ECR 7"});
        EXPECT_EQ(s.doneCalls, 1);
    }
}

TEST(TableOperationsTest, DeleteSelectedDeletesTheItemsOfFieldOne) {
    Session s;
    s.ecr.SetRow(0, 5, "A;");
    s.ecr.SetRow(0, 6, "B;");
    s.ecr.SetRow(0, 7, "C;");
    // Only field 1 names the item, so "5;A;1.00;" deletes item 5. Items 5 and 7 leave table 0 and
    // 6 stays.
    s.rows = {"5;A;1.00;", "7"};
    s.rows[1] += ";";
    EXPECT_EQ(s.Run(OperationClassOf<TDeleteSelectedItems>, 0), "");
    EXPECT_EQ(s.Commands(), (Requests{{10, "0;5;"}, {10, "0;7;"}}));
    EXPECT_EQ(s.ecr.Table(0), (std::map<std::int64_t, std::string>{{6, "B;"}}));
    EXPECT_EQ(s.doneCalls, 1);
}

TEST(TableOperationsTest, ItemReportKeepsOnlySoldItems) {
    Session s;
    s.ecr.SetSale(1, "2", "3.5");
    s.ecr.SetSale(3, "0.000", "5.00"); // no quantity
    s.ecr.SetSale(4, "1.5", "0");      // no amount
    s.ecr.SetSale(5, "-1", "2");
    s.ecr.SetSale(6, "1.2345", "10.005");
    s.ecr.Script(8, "0;2;", 13, "E", 1); // the register's answer lost once: asked again
    // The report appends, so "kept" stays first.
    s.rows = {"kept"};
    // Item 1 is kept. Asking 2 gets the scripted "E" once, so 2 is asked again and answered by
    // item 3, whose zero quantity drops it. Item 4 has a zero amount and item 5 a negative
    // quantity. Item 6 is kept, and asking 7 gets D. Quantities keep three decimals and amounts
    // two: 1.2345 becomes 1.235 and 10.005 becomes 10.01.
    EXPECT_EQ(s.Run(OperationClassOf<TReadItemReport>, 0), "");
    EXPECT_EQ(s.rows, (Rows{"kept", "1;2.000;3.50;", "6;1.235;10.01;"}));
    EXPECT_EQ(s.Commands(), (Requests{{8, "0;1;"},
                                      {8, "0;2;"},
                                      {8, "0;2;"},
                                      {8, "0;4;"},
                                      {8, "0;5;"},
                                      {8, "0;6;"},
                                      {8, "0;7;"}}));
    EXPECT_EQ(s.doneCalls, 1);
}

TEST(TableOperationsTest, ItemReportEndsAtAnItemNumberThatIsNoneOrZero) {
    // An item number of x or 0 in the second answer ends the report after item 1.
    for (const std::string answer : {"0;x;;;;;;;;;1;1;", "0;0;;;;;;;;;1;1;"}) {
        Session s;
        s.ecr.SetSale(1, "1", "1");
        s.ecr.Script(8, "0;2;", 0, answer);
        EXPECT_EQ(s.Run(OperationClassOf<TReadItemReport>, 0), "");
        EXPECT_EQ(s.rows, Rows{"1;1.000;1.00;"});
        EXPECT_EQ(s.Commands().size(), 2u) << answer;
    }
}

const std::vector<std::pair<const char*, OperationClass>> kAllOperations{
    {"read all", OperationClassOf<TReadAllRecInTable>},
    {"read rows", OperationClassOf<TReadRowRecInTable>},
    {"write", OperationClassOf<TWriteAllRecInTable>},
    {"delete all", OperationClassOf<TDeleteAllItems>},
    {"delete selected", OperationClassOf<TDeleteSelectedItems>},
    {"item report", OperationClassOf<TReadItemReport>},
};

TEST(TableOperationsTest, FailedCopRequestEndsWithoutOnDone) {
    for (const auto& [name, operationClass] : kAllOperations) {
        SCOPED_TRACE(name);
        Session s;
        // RESULT 2 to COP_REQUEST means nothing else is sent, not even COP_DISC, the rows stay as
        // they were and OnDone is skipped.
        s.ecr.Fail(1, 2);
        s.rows = {"1;A;"};
        EXPECT_EQ(s.Run(operationClass), "Error !\r\nOther program has taked ECR in command set "
                                         "RPR.\r\nStop it and try again.");
        EXPECT_EQ(s.ecr.Requests(), Requests{kCopRequest});
        EXPECT_EQ(s.rows, Rows{"1;A;"});
        EXPECT_EQ(s.doneCalls, 0);
    }
}

TEST(TableOperationsTest, FailedCopDiscReplacesTheTransferErrorAndSkipsOnDone) {
    Session s;
    s.ecr.Script(9, "6;1;", 5, "");
    // Row 1's RESULT 5 fails the transfer, then COP_DISC gets RESULT 4. The COP_DISC error is the
    // one reported, and OnDone does not run.
    s.ecr.Fail(2, 4);
    EXPECT_EQ(s.Run(OperationClassOf<TReadAllRecInTable>), "Error in COP_DISC: 4");
    EXPECT_EQ(s.doneCalls, 0);
}

TEST(TableOperationsTest, ErrorOfOnDoneIsTheOperationsError) {
    Session s;
    auto operation = s.Make(OperationClassOf<TReadAllRecInTable>);
    // Table 6 is empty, so the read itself ends with D; the Error thrown by OnDone becomes the
    // result.
    operation->OnDone = [] { throw Error("Invalid row"); };
    EXPECT_EQ(s.Run(*operation), "Invalid row");
}

TEST(TableOperationsTest, LogicalNumberAbove255FailsBeforeAnythingIsSent) {
    Session s;
    // 256 is rejected before connecting.
    s.Values().EcrLogNo = 256;
    EXPECT_EQ(s.Run(OperationClassOf<TReadAllRecInTable>),
              "ECR logical number 256 is out of range (0..255)");
    EXPECT_EQ(s.ecr.Connections(), 0);
}

TEST(TableOperationsTest, TheLinkIsClosedWithTheSettingsReadAgain) {
    // Settings that change once the first row has been read.
    class ChangingSettings : public ConnectionSettings {
    public:
        explicit ChangingSettings(std::uint16_t port) : port_(port) {}
        std::string ServerIP() const override { return "127.0.0.1"; }
        int ServerPort() const override { return port_; }
        std::string ServerPassword() const override { return ""; }
        // Atomic because the observer writes it on the server thread while the operation reads it.
        int EcrLogNo() const override { return logNo.load(); }
        int LinkTimeout() const override { return 15; }
        std::atomic<int> logNo{7};

    private:
        std::uint16_t port_;
    };
    Session s;
    ChangingSettings settings(s.ecr.Port());
    s.ecr.SetRow(6, 1, "A;");
    // The observer runs before each answer, so the number changes once row 1 has been asked.
    s.ecr.OnRequest([&](const Request& r) {
        if (r.Cmd == 9)
            settings.logNo = 9;
    });
    // Built from the changing settings instead of through Session::Make, so no rows vector or
    // OnDone counter is attached.
    auto operation = OperationClassOf<TReadAllRecInTable>(settings);
    operation->TableNumber = 6;
    EXPECT_EQ(s.Run(*operation), "");
    // The commands carry the number the link was opened with; COP_DISC the new one.
    EXPECT_EQ(s.ecr.EcrNumbers(), (std::vector<int>{7, 7, 7, 9}));
}

struct CancelCase {
    const char* name;
    OperationClass operation;
    int table;
    Rows rows;
    Request stalled;
};

TEST(TableOperationsTest, CancelEndsEveryOperationWithinOneCommandAndReportsNothing) {
    // Each case stalls the second command where there is one. The fake holds two rows and two
    // sales so that every operation gets that far.
    const std::vector<CancelCase> cases{
        {"read all", OperationClassOf<TReadAllRecInTable>, 6, {}, {9, "6;2;"}},
        {"read rows", OperationClassOf<TReadRowRecInTable>, 6, {"1", "2"}, {9, "6;2;"}},
        {"write", OperationClassOf<TWriteAllRecInTable>, 6, {"1;A;", "2;B;"}, {6, "6;2;B;"}},
        {"delete all, CMD 13", OperationClassOf<TDeleteAllItems>, 0, {}, {13, ""}},
        {"delete all, CMD 12", OperationClassOf<TDeleteAllItems>, 0, {}, {12, ""}},
        {"delete selected", OperationClassOf<TDeleteSelectedItems>, 0, {"1;", "2;"}, {10, "0;2;"}},
        {"item report", OperationClassOf<TReadItemReport>, 0, {}, {8, "0;2;"}},
        {"COP_REQUEST unanswered", OperationClassOf<TReadAllRecInTable>, 6, {}, kCopRequest},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.ecr.SetRow(6, 1, "A;");
        s.ecr.SetRow(6, 2, "B;");
        s.ecr.SetSale(1, "1", "1");
        s.ecr.SetSale(2, "1", "1");
        s.ecr.Stall(c.stalled.Cmd, c.stalled.Text);
        s.rows = c.rows;
        auto operation = s.Make(c.operation, c.table);
        int finishCalls = 0;
        operation->OnFinish = [&](TSmProgressThread&) { ++finishCalls; };
        std::string error = "not run";
        // The run blocks on the stalled request, so it gets its own thread. WaitUntilStalled makes
        // Cancel land only after that request has arrived.
        std::thread runner([&] { error = s.Run(*operation); });
        s.ecr.WaitUntilStalled();
        operation->Cancel();
        runner.join();
        // A cancelled operation reports nothing. The stalled request being the last one received
        // shows that COP_DISC does not follow the cut.
        EXPECT_EQ(error, "");
        EXPECT_EQ(s.doneCalls, 0);
        EXPECT_EQ(finishCalls, 0);
        EXPECT_TRUE(operation->Finished());
        EXPECT_EQ(operation->Error(), nullptr);
        EXPECT_EQ(s.ecr.Requests().back(), c.stalled); // nothing after the cut
    }
}

TEST(TableOperationsTest, CancelBeforeStartOpensNoLink) {
    Session s;
    auto operation = s.Make(OperationClassOf<TReadItemReport>);
    // Cancel before Run: no connection and no OnDone.
    operation->Cancel();
    EXPECT_EQ(s.Run(*operation), "");
    EXPECT_EQ(s.ecr.Connections(), 0);
    EXPECT_EQ(s.doneCalls, 0);
}

} // namespace
} // namespace tillora
