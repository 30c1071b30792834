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
    // Each file has a header and rows, some with non-ASCII bytes; operators include number 30,
    // which the refusal test below shows is the highest operator number, and keys include a
    // 15-digit value and a zero.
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
        // Every case writes through the same page.csv, overwritten each time.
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

// A file the page refuses stops the write before the link opens, naming its
// line and why: a value out of range, a text that would split its row or
// that the register cannot hold, a price the register would refuse.
TEST_F(TablePagesEndToEndTest, ARefusedFileStopsTheWriteAtItsLine) {
    const struct {
        const char* Page;
        std::string File;
        const char* Message;
    } cases[] = {
        {"operators",
         "\"Number\";\"Name\";\"Password\";\r\n\"1\";\"NEW\";\"1\";\r\n\"31\";\"BAD\";\"1\";\r\n",
         "line 3: Valid codes are operators from 1 to 30"},
        {"operators", "\"Number\";\"Name\";\"Password\";\r\n\"1\";\"OP;9\";\"1\";\r\n",
         "line 2: \";\" is not a valid symbol in \"Name\""},
        {"departments",
         "\"Row\";\"DepName\";\"VAT\";\"Price\";\r\n\"8\";\"A;B\";\"1\";\"0.00\";\r\n",
         "line 2: \";\" is not a valid symbol in \"DepName\""},
        {"departments",
         "\"Row\";\"DepName\";\"VAT\";\"Price\";\r\n\"8\";\"A\tB\";\"1\";\"0.00\";\r\n",
         "line 2: The control character TAB (0x09) is not a valid symbol in \"DepName\""},
        {"departments",
         "\"Row\";\"DepName\";\"VAT\";\"Price\";\r\n\"8\";\"中文\";\"1\";\"0.00\";\r\n",
         "line 2: \"中\" is not a valid symbol in \"DepName\""},
        {"departments", "\"Row\";\"DepName\";\"VAT\";\"Price\";\r\n\"8\";\"A\";\"1\";\"12,5\";\r\n",
         "line 2: Incorrect sum!"},
        {"departments", "\"Row\";\"DepName\";\"VAT\";\"Price\";\r\n\"8\";\"A\";\"1\";\"abc\";\r\n",
         "line 2: Incorrect sum!"},
        {"departments",
         "\"Row\";\"DepName\";\"VAT\";\"Price\";\r\n\"8\";\"A\";\"1\";\"1.0049999\";\r\n",
         "line 2: 1.0049999 has more decimals than the ECR holds (2)."},
        {"departments", "\"Row\";\"DepName\";\"VAT\";\"Price\";\r\n\"0\";\"A\";\"1\";\"1.00\";\r\n",
         "Number 0 is never read back from the ECR, whose reads begin at 1: nothing has been "
         "written."},
        {"departments",
         "\"Row\";\"DepName\";\"VAT\";\"Price\";\r\n\"8\";\"\xD0\xA5\xD0\x9B\xD0\xAF\xD0\x91\";"
         "\"1\";\"1.00\";\r\n\"9\";\"\xD0\x9C\xD0\x9B\xD0\xAF\xC9\";\"1\";\"1.00\";\r\n",
         "line 3: The file is UTF-8 but for the byte 0xC9, which is no UTF-8: save it as UTF-8 "
         "throughout."},
        {"items", "\"PLU\";\"Name\";\"VAT\";\"Prc\";\r\n\"8\";\"A\";\"1\";\"1.005\";\r\n",
         "line 2: 1.005 has more decimals than the ECR holds (2)."},
        {"items", "\"PLU\";\"Name\";\"VAT\";\"Prc\";\r\n\"8\";\"A;B\";\"1\";\"1.00\";\r\n",
         "line 2: \";\" is not a valid symbol in item name!"},
        {"cliche", "\"Line\";\"Text\";\r\n\"1\";\"X;Y\";\r\n",
         "line 2: \";\" is not a valid symbol in \"Text\""},
        {"footer", "\"Line\";\"Text\";\r\n\"1\";\"A%nB\";\r\n",
         "line 2: The control character LF (0x0A) is not a valid symbol in \"Text\""},
    };
    // Per case: read the page from the real server, aim the CLI at a listener that no server
    // answers, try the write, then aim back and compare.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Page) + ": " + c.Message);
        UsePort(server->Port());
        const Result before = Cli({"read", c.Page});
        ASSERT_EQ(before.Status, 0) << before.Err;
        WriteFile("bad.csv", c.File);
        // Any connection the refused write opened would land on this listener, not on the server.
        test::LoopbackListener listener;
        UsePort(listener.Port());
        const Result refused = Write("bad.csv", c.Page);
        EXPECT_EQ(refused.Status, 1);
        EXPECT_THAT(refused.Err, HasSubstr(c.Message));
        // No connection proves the file was refused while it was checked, before any link opened.
        EXPECT_FALSE(listener.HasConnection());
        UsePort(server->Port());
        // The page reads back exactly as before, so no row of the refused file reached the
        // register.
        EXPECT_EQ(Cli({"read", c.Page}).Out, before.Out);
    }
}

// "ECR Type" is the register's own: a set of another function writes it back
// as the register holds it.
TEST_F(TablePagesEndToEndTest, SettingAFunctionKeepsTheRegistersType) {
    // Reads the configuration into a file, changes "ECR Type" from 0 to 1, writes the whole file
    // back, then sets function 6 and checks that the type read back is still 1.
    const Result read =
        Cli({"read", "configuration", "-o", QString::fromStdString(Path("conf.csv"))});
    ASSERT_EQ(read.Status, 0) << read.Err;
    std::string file = ReadFile("conf.csv");
    const std::string type = "\"ECR Type\";\"0\";";
    // Precondition: the register starts with ECR Type 0; on failure the whole file is printed.
    ASSERT_NE(file.find(type), std::string::npos) << file;
    file.replace(file.find(type), type.size(), "\"ECR Type\";\"1\";");
    WriteFile("conf.csv", file);
    const Result write = Write("conf.csv", "configuration");
    ASSERT_EQ(write.Status, 0) << write.Err;

    // --yes skips the confirmation the set command would otherwise ask for.
    const Result set = Cli({"--yes", "set", "configuration", "6=0"});
    ASSERT_EQ(set.Status, 0) << set.Err;
    EXPECT_THAT(Cli({"read", "configuration"}).Out, HasSubstr("\"ECR Type\";\"1\";"));
    // Setting function 2 directly is refused with status 1 and a message, and the type stays 1.
    const Result refused = Cli({"--yes", "set", "configuration", "2=0"});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Err, HasSubstr("the register's own setting"));
    EXPECT_THAT(Cli({"read", "configuration"}).Out, HasSubstr("\"ECR Type\";\"1\";"));
}

} // namespace
} // namespace tillora
