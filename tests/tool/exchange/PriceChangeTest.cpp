// Prices of many rows changed at once: by a percentage or an amount, rounded
// to the step chosen, shown before anything changes, and refused by the
// page's own checks where a new price does not fit.
#include "tool/exchange/PriceChange.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/TableFile.h"
#include "tool/pages/FramePLUDatabase_QX_700_PLUS.h"
#include "tool/pages/PageSetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tillora {
namespace {

// One price, the change applied to it, and the rounding step. As the cases show, RoundTo 100
// rounds to the cent, 500 to five cents and 1000 to ten cents.
struct ChangeCase {
    const char* Name;
    const char* Before;
    bool Percent;
    const char* By;
    std::int64_t RoundTo;
    const char* After;   // empty: refused
    const char* Problem; // part of the refusal
};

class PriceChangeTest : public ::testing::TestWithParam<ChangeCase> {};

// The table file gives only PLU, Name and Prc, so the other fields take defaults. Column 3 of a
// row is Prc, counting PLU, Name, VAT, Prc from 0. An empty selection previews every row, here the
// only one. For a change that is taken, Problem is "", and HasSubstr("") matches any text.
TEST_P(PriceChangeTest, PreviewsAndApplies) {
    const ChangeCase& c = GetParam();
    test::ScriptedHost host;
    TfrmPLUDatabase_QX_700_PLUS page(host, PageNamed("items"));
    SetupPage(page, ModelList[0], 2);
    TableFile::Read(page.MemTable, std::string("\"PLU\";\"Name\";\"Prc\";\r\n\"7\";\"Tea\";\"") +
                                       c.Before + "\";\r\n");
    std::vector<PriceChangeLine> lines =
        PreviewPriceChange(page, {}, {c.Percent, *Fixed::Parse(c.By), c.RoundTo});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Key, "7");
    EXPECT_EQ(lines[0].Name, "Tea");
    EXPECT_EQ(page.MemTable.RowValue(0, 3).AsText(), c.Before); // nothing changed yet
    ApplyPriceChange(page, lines);
    EXPECT_EQ(lines[0].After, c.After);
    EXPECT_THAT(lines[0].Problem, ::testing::HasSubstr(c.Problem));
    // A refused change leaves After empty and the stored price as it was before.
    EXPECT_EQ(page.MemTable.RowValue(0, 3).AsText(), *c.After ? c.After : c.Before);
}

// Worked examples: 1.99 + 10% = 2.189, to five cents 2.20. 2.49 + 5% = 2.6145, to ten cents 2.60.
// 1.00 + 12.5% = 1.125, and the half cent goes up to 1.13. 3.00 − 33.333% = 2.00001, giving 2.00.
// 0.10 − 0.50 = −0.40 is refused. 9999999.99 + 10% is over the page's limit.
INSTANTIATE_TEST_SUITE_P(
    Changes, PriceChangeTest,
    ::testing::Values(ChangeCase{"TenPercent", "1.00", true, "10", 100, "1.10", ""},
                      ChangeCase{"ToFiveCents", "1.99", true, "10", 500, "2.20", ""},
                      ChangeCase{"ToTenCents", "2.49", true, "5", 1000, "2.60", ""},
                      ChangeCase{"HalfGoesUp", "1.00", true, "12.5", 100, "1.13", ""},
                      ChangeCase{"AmountDown", "1.00", false, "-0.25", 100, "0.75", ""},
                      ChangeCase{"PercentDown", "3.00", true, "-33.333", 100, "2.00", ""},
                      ChangeCase{"BelowZero", "0.10", false, "-0.50", 100, "", "below 0"},
                      ChangeCase{"PastThePagesLimit", "9999999.99", true, "10", 100, "",
                                 "Very large price!"}),
    [](const auto& info) { return std::string(info.param.Name); });

// With 0 decimals prices are whole numbers. Only the bookmarked last row is previewed: 99 + 10% =
// 108.9, which gives 109 even though the step is 500. ApplyPriceChange returns the number of rows
// it changed, and the unselected 1250 stays.
TEST(PriceChangeRowsTest, OnlyTheSelectedRowsAndWholeNumbersWithoutDecimals) {
    test::ScriptedHost host;
    TfrmPLUDatabase_QX_700_PLUS page(host, PageNamed("items"));
    SetupPage(page, ModelList[0], 0);
    TableFile::Read(page.MemTable, "\"PLU\";\"Prc\";\r\n\"1\";\"1250\";\r\n\"2\";\"99\";\r\n");
    page.MemTable.Last();
    std::vector<PriceChangeLine> lines =
        PreviewPriceChange(page, {page.MemTable.GetBookmark()}, {true, Fixed::FromInt(10), 500});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Key, "2");
    EXPECT_EQ(lines[0].After, "109"); // whole numbers: 108.9 rounds to 109
    EXPECT_EQ(ApplyPriceChange(page, lines), 1);
    EXPECT_EQ(page.MemTable.RowValue(0, 3).AsText(), "1250");
    EXPECT_EQ(page.MemTable.RowValue(1, 3).AsText(), "109");
}

} // namespace
} // namespace tillora
