// The operators, departments, stock groups, department keys and payments
// pages through tillora-cli, kassgate and the simulated register.
#include "tests/e2e/CliFixture.h"

#include <gmock/gmock.h>

namespace tillora {
namespace {

using ::testing::HasSubstr;
using TablePagesEndToEndTest = CliFixture;

// Each page's table file: a header and rows that the register keeps.
TEST_F(TablePagesEndToEndTest, EachPageIsWrittenAndReadBack) {
    const struct {
        const char* Page;
        std::string File;
    } cases[] = {
        {"operators", "\"Number\";\"Name\";\"Password\";\r\n"
                      "\"1\";\"ADMIN\";\"9999\";\r\n"
                      "\"2\";\"\xc8\xc2\xc0\xcd\";\"42\";\r\n"
                      "\"30\";\"LAST\";\"99999999\";\r\n"},
        {"departments", "\"Row\";\"DepName\";\"VAT\";\"Price\";\r\n"
                        "\"1\";\"FOOD\";\"1\";\"12.50\";\r\n"
                        "\"99\";\"LAST\";\"8\";\"9999999.99\";\r\n"},
        {"stock-groups", "\"Row\";\"StGrpName\";\r\n"
                         "\"1\";\"DAIRY\";\r\n"
                         "\"99\";\"\xcf\xcb\xce\xc4\xce\xc2\xc5\";\r\n"},
        {"keys", "\"DepartNo\";\"Value\";\r\n"
                 "\"1\";\"999999999999999\";\r\n"
                 "\"2\";\"0\";\r\n"
                 "\"3\";\"100\";\r\n"},
        {"payments", "\"Line\";\"Text\";\r\n"
                     "\"1\";\"\xc2 \xc1\xd0\xce\xc9\";\r\n" // the register's own first line
                     "\"2\";\"CARD\";\r\n"
                     "\"6\";\"OTHER\";\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Page);
        WriteFile("page.csv", c.File);
        const Result write = Write("page.csv", c.Page);
        ASSERT_EQ(write.Status, 0) << write.Err;
        const Result read = Cli({"read", c.Page});
        ASSERT_EQ(read.Status, 0) << read.Err;
        // The register's other rows stay; the written rows read back as written.
        std::size_t at = c.File.find("\r\n") + 2;
        EXPECT_EQ(read.Out.substr(0, at), c.File.substr(0, at));
        while (at < c.File.size()) {
            const std::size_t end = c.File.find("\r\n", at) + 2;
            EXPECT_THAT(read.Out, HasSubstr(c.File.substr(at, end - at)));
            at = end;
        }
    }
}

TEST_F(TablePagesEndToEndTest, PaymentsNameTheLineTheyLeaveOut) {
    WriteFile("payments.csv", "\"Line\";\"Text\";\r\n"
                              "\"1\";\"CASH\";\r\n"
                              "\"2\";\"NEW CARD\";\r\n");
    const Result write = Write("payments.csv", "payments");
    ASSERT_EQ(write.Status, 0) << write.Err;
    EXPECT_THAT(write.Err, HasSubstr("Line 1: Not written into the ECR"));
    const Result read = Cli({"read", "payments"});
    EXPECT_THAT(read.Out, HasSubstr("\"2\";\"NEW CARD\";"));
    EXPECT_THAT(read.Out, ::testing::Not(HasSubstr("CASH")));
}

TEST_F(TablePagesEndToEndTest, AValueOutOfRangeRefusesTheFileAtItsLine) {
    const Result before = Cli({"read", "operators"});
    ASSERT_EQ(before.Status, 0) << before.Err;
    WriteFile("bad.csv", "\"Number\";\"Name\";\"Password\";\r\n"
                         "\"1\";\"NEW\";\"1\";\r\n"
                         "\"31\";\"BAD\";\"1\";\r\n");
    test::LoopbackListener listener;
    UsePort(listener.Port());
    const Result refused = Write("bad.csv", "operators");
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Err, HasSubstr("Valid codes are operators from 1 to 30"));
    EXPECT_THAT(refused.Err, HasSubstr("3")); // the file's line
    EXPECT_FALSE(listener.HasConnection());
    UsePort(server->Port());
    EXPECT_EQ(Cli({"read", "operators"}).Out, before.Out);
}

} // namespace
} // namespace tillora
