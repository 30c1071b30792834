#include "tool/link/Fields.h"
#include "tool/operations/TableOperations.h"

#include "tests/support/KassgateProcess.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace tillora {
namespace {

using Rows = std::vector<std::string>;

// One server with the simulated register's demo contents for the whole suite;
// tests that change the register use tables no other test reads.
class OperationsServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<test::KassgateProcess>(); }
    static void TearDownTestSuite() { server_.reset(); }

    OperationsServerTest() : values_{"127.0.0.1", server_->Port(), "", 1}, settings_(values_) {}

    // Runs one operation to its end; the message of its error, or "".
    std::string Run(OperationClass operationClass, int table, Rows& rows) {
        auto operation = operationClass(settings_);
        operation->Rows = &rows;
        operation->TableNumber = table;
        operation->OnDone = [this] { ++doneCalls_; };
        operation->OnProgress = [this](TSmProgressThread&, const std::string& text) {
            statuses_.push_back(text);
        };
        try {
            RunToEnd(*operation);
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    }

    Rows ReadTable(int table) {
        Rows rows;
        EXPECT_EQ(Run(OperationClassOf<TReadAllRecInTable>, table, rows), "");
        return rows;
    }

    static std::unique_ptr<test::KassgateProcess> server_;
    ConnectionValues values_;
    ConnectionSettingsOf<ConnectionValues> settings_;
    Rows statuses_;
    int doneCalls_ = 0;
};

std::unique_ptr<test::KassgateProcess> OperationsServerTest::server_;

TEST_F(OperationsServerTest, ReadsATableToItsEnd) {
    const Rows rows = ReadTable(3);
    ASSERT_EQ(rows.size(), 7u); // six payment names and the end of the table
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(GetField(rows[i], 1), std::to_string(i + 1)) << rows[i];
    EXPECT_EQ(rows.back().substr(0, 1), "D");
    EXPECT_EQ(doneCalls_, 1);
}

TEST_F(OperationsServerTest, ReadAsksOnlyForTheRowsTheEcrHas) {
    const Rows rows = ReadTable(0);
    Rows numbers;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i)
        numbers.push_back(GetField(rows[i], 1));
    ASSERT_GT(numbers.size(), 8u);
    EXPECT_EQ(Rows(numbers.begin(), numbers.begin() + 8),
              (Rows{"1", "2", "3", "5", "10", "100", "1001", "2001"}));
    // One read per item and one for the end: items 1001 and 2001 are not
    // reached row by row.
    EXPECT_EQ(statuses_.size(), rows.size());
    EXPECT_EQ(statuses_.back(),
              "Read row " + std::to_string(std::stoll(numbers.back()) + 1) + " from table 0");
}

TEST_F(OperationsServerTest, RefusedReadEndsTheTableQuietly) {
    Rows rows{"left over"};
    EXPECT_EQ(Run(OperationClassOf<TReadAllRecInTable>, 70, rows), ""); // the logo is write-only
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(doneCalls_, 1);
}

TEST_F(OperationsServerTest, WritesRowsWithAndWithoutTheirNumber) {
    Rows rows{"3;THIRD LINE;", "SECOND LINE;"};
    EXPECT_EQ(Run(OperationClassOf<TWriteAllRecInTable>, 7, rows), "");
    EXPECT_EQ(statuses_,
              (Rows{"Record of the row 3 from table 7", "Record of the row 2 from table 7"}));
    const Rows back = ReadTable(7);
    ASSERT_GE(back.size(), 4u);
    EXPECT_EQ(back[1], "2;SECOND LINE;");
    EXPECT_EQ(back[2], "3;THIRD LINE;");
}

TEST_F(OperationsServerTest, RefusedRowEndsTheWriteWithTheEcrsMessage) {
    Rows rows{"11;NO SUCH LINE;", "1;NEVER WRITTEN;"};
    const std::string error = Run(OperationClassOf<TWriteAllRecInTable>, 6, rows);
    EXPECT_NE(error.find("ECR reports \"Error\" in command"), std::string::npos) << error;
    EXPECT_NE(error.find("Block to ECR: 6;11;NO SUCH LINE;"), std::string::npos) << error;
    EXPECT_EQ(doneCalls_, 1); // the link was closed and the page hears of the end
    EXPECT_NE(ReadTable(6).front(), "1;NEVER WRITTEN;");
}

TEST_F(OperationsServerTest, ItemReportLeavesOutUnsoldItems) {
    Rows rows;
    EXPECT_EQ(Run(OperationClassOf<TReadItemReport>, 0, rows), "");
    EXPECT_EQ(rows, (Rows{"1;12.000;14.40;", "2;3.000;7.47;", "5;6.000;5.94;", "100;4.000;9.60;",
                          "1001;1.250;3.74;"}));
}

TEST_F(OperationsServerTest, CancelDuringAReadEndsItAndReportsNothing) {
    auto operation = OperationClassOf<TReadAllRecInTable>(settings_);
    Rows rows;
    operation->Rows = &rows;
    operation->TableNumber = 0;
    operation->OnDone = [this] { ++doneCalls_; };
    // The second status waits until the user has cancelled, so the cancel
    // always lands in the middle of the table.
    std::mutex mutex;
    std::condition_variable changed;
    int seen = 0;
    bool cancelled = false;
    operation->OnProgress = [&](TSmProgressThread&, const std::string&) {
        std::unique_lock lock(mutex);
        if (++seen == 2) {
            changed.notify_all();
            changed.wait(lock, [&] { return cancelled; });
        }
    };
    std::thread canceller([&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return seen >= 2; });
        operation->Cancel();
        cancelled = true;
        changed.notify_all();
    });
    EXPECT_NO_THROW(RunToEnd(*operation));
    canceller.join();
    EXPECT_EQ(doneCalls_, 0);
    EXPECT_EQ(seen, 2); // nothing was read after the cancel
    EXPECT_EQ(rows.size(), 1u);
}

// Runs last among these tests (gtest keeps the order of definition): it empties
// the item table that the tests above read.
TEST_F(OperationsServerTest, DeleteAllEmptiesTheItemTable) {
    Rows none;
    EXPECT_EQ(Run(OperationClassOf<TDeleteAllItems>, 0, none), "");
    EXPECT_EQ(statuses_, (Rows{"Delete ALL items from ECR 1"}));
    const Rows rows = ReadTable(0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().substr(0, 1), "D");
}

} // namespace
} // namespace tillora
