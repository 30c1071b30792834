// What the tool remembers of a register's page: kept per server, port, ECR
// and page, read back with its time, compared row by row with a file (a
// price by its amount), and a sample spread over the table.
#include "tool/exchange/LastKnownState.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/data/TableFile.h"
#include "tool/pages/FramePLUDatabase_QX_700_PLUS.h"
#include "tool/pages/PageSetup.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tillora {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class StateTest : public ::testing::Test {
protected:
    // XDG_STATE_HOME points at the temporary folder before any call, so remembered states land
    // under it, as the path check shows. Both pages get the same model setup, so their tables have
    // the same columns.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_STATE_HOME", dir.path().toLocal8Bit());
        SetupPage(file, ModelList[0], 2);
        SetupPage(state, ModelList[0], 2);
    }
    // The header names only five fields; the table's other columns are not in the text.
    static void Load(TfrmBaseFrame& page, const std::string& rows) {
        TableFile::Read(page.MemTable, "\"PLU\";\"Name\";\"VAT\";\"Prc\";\"Bar\";\r\n" + rows);
    }

    QTemporaryDir dir;
    // Declared before the pages, which take it in their constructors.
    test::ScriptedHost host;
    TfrmPLUDatabase_QX_700_PLUS file{host, PageNamed("items")};
    TfrmPLUDatabase_QX_700_PLUS state{host, PageNamed("items")};
};

TEST_F(StateTest, RemembersPerRegisterAndPage) {
    Load(file, "\"1\";\"Bread\";\"1\";\"1.20\";;\r\n");
    // A register is known by its server address, port and ECR number, and its state by the page
    // name.
    const RegisterPlace place{"10.0.0.5", 4999, 3, "items"};
    const QDateTime when = QDateTime::fromString("2026-12-01T10:00:00Z", Qt::ISODate);
    LastKnownState::Remember(place, file.MemTable, when);
    EXPECT_THAT(LastKnownState::PathOf(place),
                HasSubstr(dir.path().toStdString() + "/tillora/last-known/10.0.0.5_4999_ecr3/"));
    // Recall fills the table and gives back the time the state was remembered with.
    EXPECT_EQ(LastKnownState::Recall(place, state.MemTable), when);
    EXPECT_EQ(TableFile::Write(state.MemTable), TableFile::Write(file.MemTable));
    // Another ECR number on the same server is another register.
    EXPECT_EQ(LastKnownState::Recall({"10.0.0.5", 4999, 4, "items"}, state.MemTable), std::nullopt);

    // A file with only a PLU header is refused with an Error, not read as an empty state.
    QFile damaged(QString::fromStdString(LastKnownState::PathOf(place)));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\"PLU\";\r\n");
    damaged.close();
    EXPECT_THAT([&] { LastKnownState::Recall(place, state.MemTable); },
                ::testing::ThrowsMessage<Error>(HasSubstr("not a remembered state")));
}

TEST_F(StateTest, ComparesRowsByKeyAndPricesByAmount) {
    Load(state, "\"1\";\"Bread\";\"1\";\"1.20\";;\r\n"
                "\"2\";\"Milk\";\"1\";\"0.90\";\"123\";\r\n"
                "\"3\";\"Tea\";\"1\";\"2.00\";;\r\n"
                "\"4\";\"Gone\";\"1\";\"2.00\";;\r\n");
    // 1: the same price written otherwise; 2: a new barcode; 3: the same;
    // 5: new; 4: missing.
    Load(file, "\"5\";\"New\";\"1\";\"1.00\";;\r\n"
               "\"3\";\"Tea\";\"1\";\"2.00\";;\r\n"
               "\"2\";\"Milk\";\"1\";\"0.90\";\"124\";\r\n"
               "\"1\";\"Bread\";\"1\";\"1.2\";;\r\n");
    // Rows are matched on column 0, the PLU. Changed lists file rows: new ones (5) and ones that
    // differ (2, with a new barcode). Missing lists state rows with no match (4). Rows 1 and 3
    // count as Unchanged, since 1.2 and 1.20 are the same amount.
    const RowChanges changes = CompareRows(file.MemTable, state.MemTable, 0);
    std::vector<std::string> changed;
    for (int row : changes.Changed)
        changed.push_back(file.MemTable.RowValue(row, 0).AsText());
    EXPECT_THAT(changed, ::testing::UnorderedElementsAre("5", "2"));
    ASSERT_EQ(changes.Missing.size(), 1u);
    EXPECT_EQ(state.MemTable.RowValue(changes.Missing[0], 0).AsText(), "4");
    EXPECT_EQ(changes.Unchanged, 2);
}

TEST(SampleRowsTest, SpreadsOverTheTable) {
    // The indexes run from the first row to the last; here they equal floor(i × 1999 / 4) for i
    // from 0 to 4. Asking for more rows than the table has gives each row once, one sample gives
    // the first row, and zero gives none.
    EXPECT_THAT(SampleRows(2000, 5), ElementsAre(0, 499, 999, 1499, 1999));
    EXPECT_THAT(SampleRows(3, 20), ElementsAre(0, 1, 2));
    EXPECT_THAT(SampleRows(10, 1), ElementsAre(0));
    EXPECT_THAT(SampleRows(10, 0), ::testing::IsEmpty());
}

} // namespace
} // namespace tillora
