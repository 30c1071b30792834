// tillora-cli against a real kassgate with its simulated register, both as
// processes, as a user runs them.
#include "tests/e2e/CliFixture.h"

#include <gmock/gmock.h>

namespace tillora {
namespace {

using ::testing::HasSubstr;

using CliEndToEndTest = CliFixture;

// Header row of the cliche table file: quoted fields split by ';', with a trailing ';' and CRLF on
// every row.
constexpr const char* kHeader = "\"Line\";\"Text\";\"Centred\";\"UseLength\";\r\n";

// Ten lines as the table file has them after a read.
std::string TenLines(const std::string& tag) {
    // Builds the text byte for byte, so tests compare it with what read prints and saves.
    std::string text = kHeader;
    for (int line = 1; line <= 10; ++line) {
        const std::string value = "  " + tag + " " + std::to_string(line);
        // The Centred field stays empty, and UseLength is 24 - size + 2: 15 for "  HEADER 10", 16
        // for "  HEADER 1".
        text += "\"" + std::to_string(line) + "\";\"" + value + "\";;\"" +
                std::to_string(24 - static_cast<int>(value.size()) + 2) + "\";\r\n";
    }
    return text;
}

TEST_F(CliEndToEndTest, WritesTenLinesAndReadsThemBackThroughFiles) {
    WriteFile("ten.csv", TenLines("HEADER"));
    const Result write = Write("ten.csv");
    ASSERT_EQ(write.Status, 0) << write.Err;
    // Nothing is printed on success.
    EXPECT_EQ(write.Out, "");
    EXPECT_EQ(write.Err, ""); // no terminal: no progress line

    const Result read = Cli({"read", "cliche"});
    ASSERT_EQ(read.Status, 0) << read.Err;
    EXPECT_EQ(read.Out, TenLines("HEADER"));

    const Result save = Cli({"read", "cliche", "-o", QString::fromStdString(Path("saved.csv"))});
    ASSERT_EQ(save.Status, 0) << save.Err;
    EXPECT_EQ(save.Out, "");
    // With -o the table goes to the file and stdout stays empty.
    EXPECT_EQ(ReadFile("saved.csv"), TenLines("HEADER"));

    const Result show = Cli({"show", "cliche", QString::fromStdString(Path("saved.csv"))});
    ASSERT_EQ(show.Status, 0) << show.Err;
    EXPECT_THAT(show.Out, HasSubstr("\n  10    HEADER 10  15\n"));

    // The saved file goes back in as it came out.
    WriteFile("other.csv", TenLines("OTHER"));
    // Writing OTHER first changes the register, so the next read proves that saved.csv alone put
    // HEADER back.
    ASSERT_EQ(Write("other.csv").Status, 0);
    ASSERT_EQ(Write("saved.csv").Status, 0);
    EXPECT_EQ(Cli({"read", "cliche"}).Out, TenLines("HEADER"));
}

TEST_F(CliEndToEndTest, ARefusedLineStopsTheWriteBeforeTheLinkOpens) {
    WriteFile("good.csv", TenLines("KEPT"));
    ASSERT_EQ(Write("good.csv").Status, 0);

    // A valid first line comes before the bad one, so the checks below also show that it was not
    // sent.
    const std::string good = "\"1\";\"CHANGED\";;;\r\n";
    const struct {
        std::string Line;
        std::string Message;
    } cases[] = {
        {"\"11\";\"ELEVEN\";;;\r\n", "Incorrect number of lines!"},
        {"\"2\";\"" + std::string(25, 'X') + "\";;;\r\n", "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        WriteFile("bad.csv", kHeader + good + c.Line);
        // The same command against a listener of our own shows that no
        // connection is even tried.
        test::LoopbackListener listener;
        UsePort(listener.Port());
        const Result refused = Write("bad.csv");
        EXPECT_EQ(refused.Status, 1);
        EXPECT_THAT(refused.Err, HasSubstr(c.Message));
        EXPECT_FALSE(listener.HasConnection());

        UsePort(server->Port());
        EXPECT_EQ(Write("bad.csv").Status, 1);
        EXPECT_EQ(Cli({"read", "cliche"}).Out, TenLines("KEPT"));
    }
}

// Without --yes the question reads end of input from the null stdin and is taken as a no.
TEST_F(CliEndToEndTest, AQuestionWithoutYesIsRefused) {
    WriteFile("kept.csv", TenLines("KEPT"));
    ASSERT_EQ(Write("kept.csv").Status, 0);
    WriteFile("new.csv", TenLines("NEW"));
    test::LoopbackListener listener;
    UsePort(listener.Port());
    const Result refused = Cli({"write", "cliche", QString::fromStdString(Path("new.csv"))});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Err, HasSubstr("Write cliche to ECR\nAre you sure ?"));
    // The refusal happens before the link opens, and the read against the server shows KEPT still
    // in place.
    EXPECT_FALSE(listener.HasConnection());
    UsePort(server->Port());
    EXPECT_EQ(Cli({"read", "cliche"}).Out, TenLines("KEPT"));
}

TEST_F(CliEndToEndTest, ErrorsAndUsage) {
    // Status 2 is a usage error: a page missing, ECR number 0, an unknown command; --help exits 0.
    const Result usage = Cli({"read"});
    EXPECT_EQ(usage.Status, 2);
    EXPECT_EQ(Cli({"--ecr", "0", "pages"}).Status, 2);
    EXPECT_EQ(Cli({"frobnicate"}).Status, 2);
    EXPECT_EQ(Cli({"--help"}).Status, 0);

    // A file of no rows gives a write nothing to send: said, not taken for a success.
    WriteFile("none.csv", "\"Line\";\"Text\";\"Centred\";\"UseLength\";\r\n");
    const Result none = Write("none.csv");
    EXPECT_EQ(none.Status, 1);
    EXPECT_THAT(none.Err, HasSubstr("holds no rows"));

    // A port nothing listens on, so the connection is refused.
    const int nobody = test::FreePort();
    UsePort(nobody);
    const Result down = Cli({"read", "footer", "-o", QString::fromStdString(Path("f.csv"))});
    EXPECT_EQ(down.Status, 1);
    EXPECT_THAT(down.Err, HasSubstr("Connection refused"));
    // Besides the system error, the message names the address and port from settings.ini.
    EXPECT_THAT(down.Err, HasSubstr("Nothing answers at 127.0.0.1:" + std::to_string(nobody) +
                                    ": start Kassgate there"));
    // A failed read creates no output file at all.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("f.csv"))));
}

// ---- the items page ----

constexpr const char* kItemsHeader =
    "\"PLU\";\"Name\";\"VAT\";\"Prc\";\"PrcType\";\"Stn\";\"Grp\";\"Bar\";\r\n";

// The file line of item `plu` as a read gives it back; `tag` tells versions apart.
std::string ItemLine(int plu, const std::string& tag = "") {
    // Every third item has a Cyrillic name, every fifth no barcode.
    const std::string name =
        (plu % 3 == 0 ? "\xD5\xCB\xDF\xC1 " : "ITEM ") + tag + std::to_string(plu);
    // Thirteen digits, 2000000000000 + plu; multiples of 5 leave the field empty and unquoted.
    const std::string barcode =
        plu % 5 == 0 ? "" : "\"" + std::to_string(2000000000000LL + plu) + "\"";
    // Fields in order: PLU, name, VAT = plu%3, price, PrcType = plu%3, Stn = 1+plu%99, Grp =
    // 1+plu%50, barcode. The price is plu%1000, a dot, then 10+plu%90, always two digits: plu 7
    // gives "7.17", plu 1000 gives "0.20".
    return "\"" + std::to_string(plu) + "\";\"" + name + "\";\"" + std::to_string(plu % 3) +
           "\";\"" + std::to_string(plu % 1000) + "." + std::to_string(10 + plu % 90) + "\";\"" +
           std::to_string(plu % 3) + "\";\"" + std::to_string(1 + plu % 99) + "\";\"" +
           std::to_string(1 + plu % 50) + "\";" + barcode + ";\r\n";
}

std::string ItemsFile(const std::vector<int>& codes, const std::string& tag = "") {
    std::string text = kItemsHeader;
    for (int plu : codes)
        text += ItemLine(plu, tag);
    return text;
}

// Inclusive range; first > last gives an empty list.
std::vector<int> Codes(int first, int last) {
    std::vector<int> codes;
    for (int plu = first; plu <= last; ++plu)
        codes.push_back(plu);
    return codes;
}

class ItemsEndToEndTest : public CliEndToEndTest {
protected:
    QString File(const std::string& name) const { return QString::fromStdString(Path(name)); }
    Result ReadAll() const { return Cli({"read", "items"}); }
    // Only items 1..1000 in the register.
    void WriteThousand() {
        // Clearing first leaves exactly 1..1000, whatever earlier tests of the suite left.
        ASSERT_EQ(Cli({"--yes", "delete", "items", "--all"}).Status, 0);
        WriteFile("items.csv", ItemsFile(Codes(1, 1000)));
        const Result write = Cli({"--yes", "write", "items", File("items.csv")});
        ASSERT_EQ(write.Status, 0) << write.Err;
    }
};

TEST_F(ItemsEndToEndTest, AThousandItemsWrittenReadSelectedMergedDeleted) {
    WriteThousand();
    const Result all = ReadAll();
    ASSERT_EQ(all.Status, 0) << all.Err;
    EXPECT_EQ(all.Out, ItemsFile(Codes(1, 1000)));

    // Rows read for the listed codes replace the file's where they stand and
    // join it after them, as they were added; a code the register lacks
    // (2000) adds nothing.
    WriteFile("old.csv", ItemsFile({7, 6, 3000}, "OLD "));
    // The file held 7, 6, 3000. 7 is replaced in place by the register's row, 6 and 3000 keep
    // their OLD rows, then 5, 100, 101 and 102 follow in list order. 2000 is missing and only
    // reported.
    const Result merged = Cli({"read", "items", "--plu", "5,7,100-102,2000", "--into",
                               File("old.csv"), "-o", File("merged.csv")});
    ASSERT_EQ(merged.Status, 0) << merged.Err;
    EXPECT_THAT(merged.Err, HasSubstr("1 of the listed rows is not in the register."));
    EXPECT_EQ(ReadFile("merged.csv"), kItemsHeader + ItemLine(7) + ItemLine(6, "OLD ") +
                                          ItemLine(3000, "OLD ") + ItemLine(5) + ItemLine(100) +
                                          ItemLine(101) + ItemLine(102));

    // Removing 2..999 leaves only the two ends, 1 and 1000.
    const Result removed = Cli({"--yes", "delete", "items", "--plu", "2-999"});
    ASSERT_EQ(removed.Status, 0) << removed.Err;
    EXPECT_EQ(ReadAll().Out, ItemsFile({1, 1000}));
}

TEST_F(ItemsEndToEndTest, WriteSelectedWritesOnlyTheListedRows) {
    WriteThousand();
    WriteFile("new.csv", ItemsFile({1, 2, 3, 4}, "NEW "));
    // 2 and 4 come from the file, 1 and 3 are skipped although the file has NEW rows for them, and
    // 9 is absent from the file.
    const Result write = Cli({"--yes", "write", "items", File("new.csv"), "--plu", "2,4,9"});
    ASSERT_EQ(write.Status, 0) << write.Err;
    const Result read = Cli({"read", "items", "--plu", "1-4"});
    EXPECT_EQ(read.Out,
              kItemsHeader + ItemLine(1) + ItemLine(2, "NEW ") + ItemLine(3) + ItemLine(4, "NEW "));
}

TEST_F(ItemsEndToEndTest, BadInputIsRefusedBeforeTheLinkOpens) {
    WriteFile("bad.csv", ItemsFile({1, 2}) +
                             "\"3\";\"A;B\";\"1\";\"1.00\";\"0\";\"1\";\"1\";;\r\n" + ItemLine(4));
    test::LoopbackListener listener;
    UsePort(listener.Port());
    const Result refused = Cli({"--yes", "write", "items", File("bad.csv")});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Err,
                HasSubstr("bad.csv, line 4: \";\" is not a valid symbol in item name!"));

    // An empty element, a non-number, a reversed range and ranges open at either end are all usage
    // errors, status 2. They run while settings still point at the listener.
    for (const char* list : {"5,,7", "x", "7-5", "-3", "1-"}) {
        SCOPED_TRACE(list);
        EXPECT_EQ(Cli({"read", "items", "--plu", list}).Status, 2);
        EXPECT_EQ(Cli({"--yes", "delete", "items", "--plu", list}).Status, 2);
    }
    const Result unasked = Cli({"delete", "items", "--all"});
    EXPECT_EQ(unasked.Status, 1);
    EXPECT_THAT(unasked.Err, HasSubstr("Delete ALL items from ECR\nAre you sure ?"));
    // Across the write, every --plu list and the unasked delete, not one connection reached the
    // listener.
    EXPECT_FALSE(listener.HasConnection());
}

// The value column of a parameter page's file, in FieldNo order.
std::vector<std::string> FileValues(const std::string& file) {
    std::vector<std::string> values;
    // Starts at the header's CRLF, so the header row is skipped.
    std::size_t at = file.find("\r\n");
    // Stops at the CRLF that ends the last row.
    while (at != std::string::npos && at + 2 < file.size()) {
        // The value is the second field: from just after the first ';' of the row up to the next
        // one.
        const std::size_t begin = file.find(';', at) + 1;
        const std::size_t end = file.find(';', begin);
        std::string value = file.substr(begin, end - begin);
        // Strips the surrounding quotes, so "\"1\"" gives "1"; an empty field stays empty.
        if (value.size() >= 2)
            value = value.substr(1, value.size() - 2);
        values.push_back(value);
        at = file.find("\r\n", at + 2);
    }
    return values;
}

TEST_F(CliEndToEndTest, ParameterPagesReadWriteAndSet) {
    const QString saved = QString::fromStdString(Path("configuration.csv"));
    const Result read = Cli({"read", "configuration", "-o", saved});
    ASSERT_EQ(read.Status, 0) << read.Err;
    const std::string original = ReadFile("configuration.csv");
    EXPECT_THAT(original, ::testing::StartsWith(
                              "\"Description\";\"Value\";\"FieldNo\";\"Reserved\";\"FunctionNo\";"
                              "\"ReadFromEcr\";\r\n\"Logical number\";\""));
    const std::vector<std::string> before = FileValues(original);
    // The configuration page has 15 settings, numbered 1..15 by FieldNo; index i is field i+1.
    ASSERT_EQ(before.size(), 15u);
    EXPECT_EQ(before[1], "0"); // "ECR Type" as the register holds it

    // One setting changes; the others stay as the register had them.
    const std::string drawer = before[2] == "1" ? "0" : "1";
    const Result set =
        Cli({"--yes", "set", "configuration", QString::fromStdString("3=" + drawer), "6=1"});
    ASSERT_EQ(set.Status, 0) << set.Err;
    // Each changed setting prints "N Description: old -> new" on its own line.
    EXPECT_EQ(set.Out, "3 Open the drawer at every total: " + before[2] + " -> " + drawer +
                           "\n6 Work without password: " + before[5] + " -> 1\n");
    std::vector<std::string> expected = before;
    expected[2] = drawer;
    expected[5] = "1";
    EXPECT_EQ(FileValues(Cli({"read", "configuration"}).Out), expected);

    // Refused and wrong settings change nothing.
    const struct {
        QStringList Args;
        int Status;
        const char* Message;
    } refused[] = {
        {{"set", "configuration", "3=0"}, 1, "Are you sure ?"},
        {{"--yes", "set", "configuration", "1=100"}, 1, "Invalid value!"},
        {{"--yes", "set", "configuration", "4=1"}, 1, "reserved"},
        {{"--yes", "set", "configuration", "16=1"}, 1, "no function 16"},
        {{"--yes", "set", "configuration", "3"}, 2, "N=VALUE"},
        {{"--yes", "set", "cliche", "1=1"}, 1, "no numbered settings"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Message);
        const Result result = Cli(c.Args);
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_THAT(result.Err, HasSubstr(c.Message));
    }
    // None of the refused commands changed a value.
    EXPECT_EQ(FileValues(Cli({"read", "configuration"}).Out), expected);

    // The saved file goes back as it is; the write asks nothing.
    const Result write = Cli({"write", "configuration", saved});
    ASSERT_EQ(write.Status, 0) << write.Err;
    // The saved file goes back byte for byte, undoing the set above.
    EXPECT_EQ(Cli({"read", "configuration"}).Out, original);

    // The receipt format: "Printer contrast" 20 is the most.
    ASSERT_EQ(Cli({"--yes", "set", "receipt-format", "1=20", "3=9"}).Status, 0);
    const std::vector<std::string> format = FileValues(Cli({"read", "receipt-format"}).Out);
    // The receipt format page has 8 settings; field 1 is index 0, field 3 is index 2.
    ASSERT_EQ(format.size(), 8u);
    EXPECT_EQ(format[0], "20");
    EXPECT_EQ(format[2], "9");
    EXPECT_THAT(Cli({"--yes", "set", "receipt-format", "1=21"}).Err, HasSubstr("Invalid value!"));
}

TEST_F(CliEndToEndTest, IpSettingsReadAndChangedOneByOne) {
    const Result read = Cli({"read", "ip"});
    ASSERT_EQ(read.Status, 0) << read.Err;
    const std::vector<std::string> labels = {
        "IPAddress:", "Subnet mask:", "Default Gateway:", "Preferred DNS:", "Alternative DNS:"};
    std::vector<std::string> before;
    std::size_t at = 0;
    for (const std::string& label : labels) {
        // The labels come in this order, each at the start of a line.
        ASSERT_EQ(read.Out.compare(at, label.size(), label), 0) << read.Out;
        const std::size_t end = read.Out.find('\n', at);
        // Each address is the last 15 characters of its line, in the zero-padded form
        // "ddd.ddd.ddd.ddd".
        before.push_back(read.Out.substr(end - 15, 15));
        at = end + 1;
    }
    // No text after the fifth line.
    EXPECT_EQ(at, read.Out.size());

    // Without --yes the warning is the refused question.
    const Result refused = Cli({"write", "ip", "--mask", "255.255.0.0"});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Err, HasSubstr("cash register will have to reboot\nand change the IP"));

    // Only the given addresses change; short forms go in the mask's form.
    const Result write =
        Cli({"--yes", "write", "ip", "--address", "10.0.0.7", "--dns2", "1.1.1.1"});
    ASSERT_EQ(write.Status, 0) << write.Err;
    const Result after = Cli({"read", "ip"});
    // A write prints the settings as they stand afterwards, the same text a read gives.
    EXPECT_EQ(after.Out, write.Out);
    EXPECT_THAT(after.Out, HasSubstr("IPAddress:       010.000.000.007\n"));
    // The mask and the gateway were not given, so they keep their earlier values.
    EXPECT_THAT(after.Out, HasSubstr("Subnet mask:     " + before[1] + "\n"));
    EXPECT_THAT(after.Out, HasSubstr("Default Gateway: " + before[2] + "\n"));
    EXPECT_THAT(after.Out, HasSubstr("Alternative DNS: 001.001.001.001\n"));

    // A group above 255 is refused before any connection.
    {
        test::LoopbackListener listener;
        UsePort(listener.Port());
        const Result wrong = Cli({"--yes", "write", "ip", "--gateway", "10.0.300.1"});
        EXPECT_EQ(wrong.Status, 1);
        // The error names the field whose group is out of range.
        EXPECT_THAT(wrong.Err, HasSubstr("Default Gateway:"));
        EXPECT_THAT(wrong.Err, HasSubstr("above 255"));
        EXPECT_FALSE(listener.HasConnection());
        UsePort(server->Port());
    }
    // An address of three groups, and a write with no address option, are usage errors, status 2.
    EXPECT_EQ(Cli({"--yes", "write", "ip", "--gateway", "10.0.1"}).Status, 2);
    EXPECT_EQ(Cli({"--yes", "write", "ip"}).Status, 2);
    // The settings keep a table file of one row, as every page does.
    ASSERT_EQ(Cli({"read", "ip", "-o", QString::fromStdString(Path("ip.csv"))}).Status, 0);
    EXPECT_THAT(ReadFile("ip.csv"), HasSubstr("010.000.000.007"));
    // And `set` changes them like any page's settings.
    const Result set = Cli({"--yes", "set", "ip", "4=9.9.9.9"});
    ASSERT_EQ(set.Status, 0) << set.Err;
    EXPECT_THAT(set.Out, HasSubstr("4 Preferred DNS:"));
    EXPECT_THAT(set.Out, HasSubstr("-> 009.009.009.009"));
    // The ip page has only five fields, so field 6 fails with status 1.
    EXPECT_EQ(Cli({"--yes", "set", "ip", "6=1.1.1.1"}).Status, 1);

    // Back as it was.
    ASSERT_EQ(Cli({"--yes", "write", "ip", "--address", QString::fromStdString(before[0]), "--dns",
                   QString::fromStdString(before[3]), "--dns2", QString::fromStdString(before[4])})
                  .Status,
              0);
    EXPECT_EQ(Cli({"read", "ip"}).Out, read.Out);
}

} // namespace
} // namespace tillora
