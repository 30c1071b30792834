// A shop's price list through the real programs: imported into the items
// page's file, written whole to kassgate's simulated register, changed and
// written again with only its changed rows, and refused when the register
// was changed behind the tool's back.
#include "tests/e2e/CliFixture.h"

#include "common/Cp1251.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace tillora {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class ExchangeEndToEndTest : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        // The remembered registers go to a folder of this test's own.
        ASSERT_TRUE(state.isValid());
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    }

    QString File(const std::string& name) const { return QString::fromStdString(Path(name)); }

    // A price list as an accounting program exports it: Windows-1251, ";",
    // decimal comma; item `changed` has another price.
    std::string PriceList(int items, int changed = 0, int left = 0) const {
        std::string text = "Article;Description;Price;EAN\r\n";
        for (int plu = 1; plu <= items; ++plu)
            if (plu != left)
                text += std::to_string(plu) + ";Хляб " + std::to_string(plu) + ";" +
                        std::to_string(plu) + (plu == changed ? ",75" : ",10") + ";\r\n";
        return cp1251::FromUtf8(text).value();
    }

    QTemporaryDir state;
};

TEST_F(ExchangeEndToEndTest, ImportThenWriteOnlyTheChangedRows) {
    ASSERT_EQ(Cli({"--yes", "delete", "items", "--all"}).Status, 0);
    WriteFile("prices.csv", PriceList(50));
    const Result import = Cli({"import", "items", File("prices.csv"), "-o", File("items.csv")});
    ASSERT_EQ(import.Status, 0) << import.Err;
    EXPECT_THAT(import.Err, HasSubstr("delimiter \";\", Windows-1251;"));

    // Nothing known of the register yet: --changed refuses.
    const Result unknown = Cli({"--yes", "write", "items", File("items.csv"), "--changed"});
    EXPECT_EQ(unknown.Status, 1);
    EXPECT_THAT(unknown.Err, HasSubstr("write it whole first"));

    ASSERT_EQ(Cli({"--yes", "write", "items", File("items.csv")}).Status, 0);

    // Item 7 costs more and item 9 is gone from the list.
    WriteFile("prices2.csv", PriceList(50, 7, 9));
    ASSERT_EQ(Cli({"import", "items", File("prices2.csv"), "-o", File("items2.csv")}).Status, 0);
    const Result changed =
        Cli({"--yes", "write", "items", File("items2.csv"), "--changed", "--delete-missing"});
    ASSERT_EQ(changed.Status, 0) << changed.Err;
    EXPECT_THAT(changed.Err, HasSubstr("1 rows written, 1 deleted; 48 unchanged rows not sent."));
    const Result back = Cli({"read", "items", "-o", File("back.csv")});
    ASSERT_EQ(back.Status, 0) << back.Err;
    EXPECT_EQ(ReadFile("back.csv"), ReadFile("items2.csv"));

    // Written again: nothing left to send.
    const Result again = Cli({"--yes", "write", "items", File("items2.csv"), "--changed"});
    EXPECT_EQ(again.Status, 0);
    EXPECT_THAT(again.Err, HasSubstr("nothing sent"));
}

TEST_F(ExchangeEndToEndTest, AChangeBehindTheToolsBackRefusesTheWrite) {
    ASSERT_EQ(Cli({"--yes", "delete", "items", "--all"}).Status, 0);
    WriteFile("prices.csv", PriceList(30));
    ASSERT_EQ(Cli({"import", "items", File("prices.csv"), "-o", File("items.csv")}).Status, 0);
    ASSERT_EQ(Cli({"--yes", "write", "items", File("items.csv")}).Status, 0);

    // Someone writes item 12 with a price of their own; a write of some rows
    // is no whole page, so the tool's memory of the register stays.
    WriteFile("other.csv", PriceList(30, 12));
    ASSERT_EQ(Cli({"import", "items", File("other.csv"), "-o", File("other-items.csv")}).Status, 0);
    ASSERT_EQ(Cli({"--yes", "write", "items", File("other-items.csv"), "--rows", "12"}).Status, 0);

    WriteFile("prices2.csv", PriceList(30, 3));
    ASSERT_EQ(Cli({"import", "items", File("prices2.csv"), "-o", File("items2.csv")}).Status, 0);
    const Result refused =
        Cli({"--yes", "write", "items", File("items2.csv"), "--changed", "--check", "30"});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Err, HasSubstr("PLU 12: not as it was written"));
    EXPECT_THAT(refused.Err, HasSubstr("The ECR was changed since "));
    EXPECT_THAT(refused.Err, HasSubstr("; read it again or write all."));
    // Nothing was sent: item 3 has its old price.
    const Result three = Cli({"read", "items", "--plu", "3"});
    EXPECT_THAT(three.Out, HasSubstr("\"3.10\""));

    // Read again, the register is known once more and the write goes through.
    ASSERT_EQ(Cli({"read", "items", "-o", File("now.csv")}).Status, 0);
    const Result written =
        Cli({"--yes", "write", "items", File("items2.csv"), "--changed", "--check", "30"});
    EXPECT_EQ(written.Status, 0) << written.Err;
    EXPECT_THAT(written.Err, HasSubstr("2 rows written, 0 deleted"));
}

TEST_F(ExchangeEndToEndTest, ARefusedRowWritesNothingUnlessSkipped) {
    WriteFile("bad.csv", cp1251::FromUtf8("Code;Name;Price\r\n1;A;1,00\r\n2;B;много\r\n").value());
    const Result refused = Cli({"import", "items", File("bad.csv"), "-o", File("out.csv")});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Err, HasSubstr("row 3, column Price: Incorrect sum!"));
    EXPECT_THAT(ReadFile("out.csv"), ::testing::IsEmpty());
    const Result skipped =
        Cli({"import", "items", File("bad.csv"), "-o", File("out.csv"), "--skip-bad"});
    EXPECT_EQ(skipped.Status, 0) << skipped.Err;
    EXPECT_THAT(ReadFile("out.csv"), HasSubstr("\"1\";\"A\""));
    EXPECT_THAT(ReadFile("out.csv"), Not(HasSubstr("\"2\";")));
}

} // namespace
} // namespace tillora
