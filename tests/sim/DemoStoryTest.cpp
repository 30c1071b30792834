// The simulated register's day of sales is one story: the item, department,
// stock group and operator reports add up to the register's own totals.
#include "SimHelpers.h"

#include "tool/data/Fixed.h"

#include <gtest/gtest.h>

namespace ecrsim::test {
namespace {

using tillora::Fixed;

Fixed Amount(const std::string& text) {
    const auto value = Fixed::Parse(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Fixed());
}

std::string Text(Fixed value) {
    return value.Format(4);
}

Fixed Plus(Fixed a, Fixed b) {
    return Fixed::FromRaw(a.Raw() + b.Raw());
}

// Sums field `n` of every row of a report table, read row after row.
Fixed TableSum(Simulator& sim, int table, int n) {
    Fixed sum;
    for (std::int64_t row = 1;;) {
        const std::string answer =
            Read(sim, std::to_string(table) + ";" + std::to_string(row) + ";");
        if (answer.starts_with("D"))
            return sum;
        sum = Plus(sum, Amount(Field(answer, n)));
        row = std::stoll(Field(answer, 2)) + 1;
    }
}

TEST(DemoStory, EveryReportAddsUpToTheRegisterTotals) {
    Simulator sim{Options{}};
    const std::string registers = Read(sim, "53;1;");
    // Field 2 is the row number: register position p is field p + 2.
    auto reg = [&](int position) { return Amount(Field(registers, position + 2)); };
    const Fixed sales = reg(2);
    ASSERT_GT(sales, Fixed());

    Fixed items;
    for (std::int64_t item = 1;;) {
        const std::string answer = Ask(sim, 0x88, "0;" + std::to_string(item) + ";");
        if (answer.starts_with("D"))
            break;
        items = Plus(items, Amount(Field(answer, 12)));
        item = std::stoll(Field(answer, 2)) + 1;
    }
    EXPECT_EQ(Text(items), Text(sales));
    EXPECT_EQ(Text(TableSum(sim, 51, 3)), Text(sales)); // departments: number, turnover, quantity
    EXPECT_EQ(Text(TableSum(sim, 50, 3)), Text(sales)); // stock groups
    // Operators: table, row, name, number, then register q (clients 1, sales 2,
    // ..., cash 17, payments 1-5 18-22) as field q + 4.
    EXPECT_EQ(Text(TableSum(sim, 52, 6)), Text(sales));
    EXPECT_EQ(Text(TableSum(sim, 52, 5)), Text(reg(1))); // clients are the customers

    Fixed taxes;
    for (int group = 35; group <= 42; ++group)
        taxes = Plus(taxes, reg(group));
    EXPECT_EQ(Text(taxes), Text(sales));
    Fixed payments;
    for (int position = 23; position <= 28; ++position) {
        payments = Plus(payments, reg(position));
        EXPECT_EQ(Text(TableSum(sim, 52, position - 2)), Text(reg(position)))
            << "payment " << position;
    }
    EXPECT_EQ(Text(payments), Text(sales));
    EXPECT_EQ(Text(reg(14)), Text(sales)); // all paid in the main currency
}

} // namespace
} // namespace ecrsim::test
