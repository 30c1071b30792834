// The register's tables and commands, through whole request and answer frames.
#include "SimHelpers.h"

#include "common/Cp1251.h"
#include "sim/DemoData.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <utility>
#include <vector>

namespace ecrsim::test {
namespace {

// Converts readable test text into the bytes the register stores, for requests and for expected
// answers.
std::string Ecr(std::string_view utf8) {
    return cp1251::FromUtf8(utf8).value();
}
// Converts an answer back, so expected rows can be written readably in the cases below.
std::string Utf8(std::string_view ecr) {
    return cp1251::ToUtf8(ecr);
}

std::string Repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Each test gets a new simulator with default options, which holds the demo shop's data shown by
// the first-row cases.
class DemoRegister : public ::testing::Test {
protected:
    Simulator sim{Options{}};
};

// Same as DemoRegister, except that options.empty is set, so the lists and reports start empty and
// the settings hold factory values.
class EmptyRegister : public ::testing::Test {
protected:
    static Options Empty() {
        Options options;
        options.empty = true;
        return options;
    }
    Simulator sim{Empty()};
};

TEST_F(DemoRegister, FirstRowOfEveryReadableTable) {
    // The demo data adds up. Item sales 14.40 + 7.47 + 5.94 + 9.60 + 3.74 give 41.15, the sales
    // register. This equals cash 31.55 plus payment 9.6, and also tax groups 37.41 plus 3.74.
    // Operator 2's 21.87 in sales is all in the cash register.
    const std::pair<std::string, std::string> cases[] = {
        {"0;1;", "0;1;ХЛЯБ БЯЛ;1;3800000000011;1.20;0;3;2;;"},
        {"1;1;", "1;1;1;0;1;0;0;0;1;0;0;0;0;0;0;0;0;"},
        {"2;1;", "2;1;АДМИН;9999;"},
        {"3;1;", "3;1;В БРОЙ;"},
        {"5;1;", "5;1;10;0;1;0;1;0;0;0;"},
        {"6;1;", "6;1;      МАГАЗИН ЗОРА;"},
        {"7;1;", "7;1;    БЛАГОДАРИМ ВИ!;"},
        {"8;1;", "8;1;ХРАНИТЕЛНИ СТОКИ;1;0.00;;"},
        {"12;1;", "12;1;1;"},
        {"13;1;", "13;1;МЛЕЧНИ;;"},
        {"14;1;", "14;1;192.168.001.010;255.255.255.000;192.168.001.001;008.008.008.008;"
                  "000.000.000.000;"},
        // Report rows: number, turnover, quantity.
        {"50;1;", "50;1;7.47;3.000;"},
        {"51;1;", "51;1;7.47;3.000;"},
        // Operator registers: number, name, number again, clients, sales, ..., payment 5.
        {"52;1;", "52;1;АДМИН;1;" + Repeat("0;", 22)},
        {"52;2;", "52;2;ИВАН;2;2;21.87;" + Repeat("0;", 14) + "21.87;" + Repeat("0;", 5)},
        // ECR registers: customers, sales, ..., paid in main currency (14), cash (23),
        // payment 1 (24), tax groups 1 and 2 (35, 36).
        {"53;1;", "53;1;5;41.15;" + Repeat("0;", 11) + "41.15;" + Repeat("0;", 8) + "31.55;9.6;" +
                      Repeat("0;", 10) + "37.41;3.74;" + Repeat("0;", 7)},
    };
    for (const auto& [request, answer] : cases)
        EXPECT_EQ(Utf8(Read(sim, request)), answer) << request;
}

// A read at or past the end of a table's stored rows answers only "D". The last item is 2398, so
// 2399 ends the table, and so does a sixteen-digit row number.
TEST_F(DemoRegister, ReadPastTheLastRowEndsTheTable) {
    for (std::string_view request :
         {"0;2399;", "0;1000000000000000;", "1;2;", "2;5;", "3;7;", "5;2;", "6;5;", "7;3;", "8;6;",
          "12;5;", "13;5;", "14;2;", "50;5;", "51;6;", "52;5;", "53;2;"})
        EXPECT_EQ(Read(sim, request), "D") << request;
}

// A read answers the first existing row at or after the requested one. Item rows go 1, 2, 3, 5,
// 10, 100, 1001, so 4 gives 5 and 6 gives 10. A zero or negative row starts at the first row.
TEST_F(DemoRegister, ReadAnswersTheNextExistingRow) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"0;4;", "0;5;"},  {"0;6;", "0;10;"}, {"0;11;", "0;100;"}, {"0;101;", "0;1001;"},
        {"0;-5;", "0;1;"}, {"0;0;", "0;1;"},  {"6;-1;", "6;1;"},   {"2;0;", "2;1;"},
    };
    for (const auto& [request, head] : cases)
        EXPECT_EQ(Read(sim, request).substr(0, head.size()), head) << request;
}

// Reads the way the tool does: ask for a row, take the row number the answer carries in field 2,
// then ask for that number plus one, until "D" comes.
TEST_F(DemoRegister, ReadingATableTheWayTheToolDoesVisitsEveryRowOnce) {
    std::vector<std::string> plus;
    for (std::int64_t row = 1;;) {
        const std::string answer = Read(sim, "0;" + std::to_string(row) + ";");
        if (answer.starts_with("D"))
            break;
        plus.push_back(Field(answer, 2));
        row = std::stoll(Field(answer, 2)) + 1;
    }
    // The items sold today, then the shop's catalogue: a few hundred items.
    std::vector<std::string> stored;
    // Rows yields keys in ascending order here, which is the order the chained reads must match.
    for (const auto& [plu, fields] : sim.Device().Tables().Rows(kItemTable))
        stored.push_back(std::to_string(plu));
    EXPECT_EQ(plus, stored);
    ASSERT_GT(plus.size(), 300u);
    EXPECT_EQ(std::vector<std::string>(plus.begin(), plus.begin() + 8),
              (std::vector<std::string>{"1", "2", "3", "5", "10", "100", "1001", "2001"}));
    EXPECT_EQ(plus.back(), "2398");
}

// What the register itself would accept of a stored item row.
bool Acceptable(const Fields& fields) {
    std::string text;
    for (const std::string& field : fields)
        text += field + ";";
    return CheckRow(*FindTable(kItemTable), text, nullptr).has_value();
}

TEST_F(DemoRegister, DemoAndGeneratedItemsArePlausible) {
    int cyrillic = 0, latin = 0, barcodes = 0;
    std::set<std::string> priceTypes;
    for (const auto& [plu, fields] : sim.Device().Tables().Rows(kItemTable)) {
        SCOPED_TRACE(plu);
        EXPECT_TRUE(Acceptable(fields));
        const std::string& name = fields[0];
        // In CP1251, bytes 0xC0 and above are Cyrillic letters; std::isalpha counts only the Latin
        // ones here.
        cyrillic += static_cast<unsigned char>(name[0]) >= 0xC0;
        latin += std::isalpha(static_cast<unsigned char>(name[0])) != 0;
        // Field 2 is the barcode. When present it has 13 digits. For catalogue items (PLU 2001 and
        // up), Ean13 of the first 12 digits must rebuild the whole code, check digit included.
        if (!fields[2].empty()) {
            ++barcodes;
            EXPECT_EQ(fields[2].size(), 13u);
            if (plu >= 2001) { // the catalogue's codes carry their check digit
                EXPECT_EQ(Ean13(std::stoull(fields[2].substr(0, 12))), fields[2]);
            }
        }
        // Field 4 holds the price type; only the values 0 and 1 may appear across the demo items.
        priceTypes.insert(fields[4]);
    }
    EXPECT_GT(cyrillic, 100);
    EXPECT_GT(latin, 50);
    EXPECT_GT(barcodes, 200);
    EXPECT_EQ(priceTypes, (std::set<std::string>{"0", "1"}));
    EXPECT_EQ(Ean13(400638133393), "4006381333931");

    // Generating into a fresh EcrTables gives exactly 30000 items, keyed 1 through 30000, and each
    // one passes the register's own row check.
    EcrTables tables;
    GenerateItems(tables, 30000);
    EXPECT_EQ(tables.RowCount(kItemTable), 30000u);
    for (const auto& [plu, fields] : tables.Rows(kItemTable))
        ASSERT_TRUE(Acceptable(fields)) << plu;
    EXPECT_EQ(tables.Rows(kItemTable).begin()->first, 1);
    EXPECT_EQ(tables.Rows(kItemTable).rbegin()->first, 30000);
}

TEST_F(DemoRegister, WrittenRowsReadBackAsStored) {
    struct Case {
        std::string write, read, answer;
    } cases[] = {
        {"6;10;THANK YOU;", "6;10;", "6;10;THANK YOU;"},
        {"7;3;" + Ecr("ДОВИЖДАНЕ") + ";", "7;3;", "7;3;" + Ecr("ДОВИЖДАНЕ") + ";"},
        {"6;1;" + std::string(24, 'X') + ";", "6;1;", "6;1;" + std::string(24, 'X') + ";"},
        {"0;999999999999999;ITEM;8;123;9999999.99;2;99;99;;", "0;999999999999999;",
         "0;999999999999999;ITEM;8;123;9999999.99;2;99;99;;"},
        // Whole prices stay whole; the trailing spare field may be left out.
        {"0;7;X;0;;1250;0;0;0;", "0;7;", "0;7;X;0;;1250;0;0;0;;"},
        {"2;30;Z;0042;", "2;30;", "2;30;Z;0042;"},
        {"3;6;CASH2;", "3;6;", "3;6;CASH2;"},
        {"8;0;ZERO;8;12.50;;", "8;0;", "8;0;ZERO;8;12.50;;"},
        {"12;99;999999999999999;", "12;99;", "12;99;999999999999999;"},
        {"13;99;LAST;;", "13;99;", "13;99;LAST;;"},
        // Addresses as the masked edit fields send them come back padded.
        {"14;1;0  .0  .0  .0  ;10.0.0.1;255.255.255.0;1  .  2.3  .4  ;0.0.0.0;", "14;1;",
         "14;1;000.000.000.000;010.000.000.001;255.255.255.000;001.002.003.004;"
         "000.000.000.000;"},
        // Empty parameters (the reserved ones) keep what the register holds.
        {"1;1;5;0;1;;;1;0;0;0;0;0;0;0;0;1;", "1;1;", "1;1;5;0;1;0;0;1;0;0;0;0;0;0;0;0;1;"},
        {"5;1;10;;2;;1;;;;", "5;1;", "5;1;10;0;2;0;1;0;0;0;"},
    };
    // Write answers an empty string on success. The read-back then shows how the register
    // normalises values. Address octets are padded to three digits with the spaces dropped, so "1
    // .  2.3  .4  " comes back as 001.002.003.004. In the empty parameter fields of
    // "5;1;10;;2;;1;;;;", the zeros the register held stay in place.
    for (const Case& c : cases) {
        EXPECT_EQ(Write(sim, c.write), "") << c.write;
        EXPECT_EQ(Read(sim, c.read), c.answer) << c.write;
    }
}

// A logo row is 96 hex characters: 12 + 4 + 80 here. It is stored, as Find shows, but reading it
// answers E6 because the table is write only.
TEST_F(DemoRegister, LogoRowsAreStoredButNotReadable) {
    const std::string header = "303030303030"
                               "0060" +
                               std::string(80, 'F');
    EXPECT_EQ(Write(sim, "70;1;" + header + ";"), "");
    EXPECT_EQ(Write(sim, "70;2;" + std::string(96, '0') + ";"), "");
    ASSERT_TRUE(sim.Device().Tables().Find(70, 1));
    EXPECT_EQ(sim.Device().Tables().Find(70, 1)->front(), header);
    EXPECT_EQ(Read(sim, "70;1;"), "E6");
}

// Errors are numbered by what fails first: E1 syntax, E2 table, E3 row, E4 field, E5 writing a
// read-only report, E6 reading the write-only logo, E7 an unknown command, E8 0x8C without 0x8D.
// The 0x89 cases fail as Read does and the 0x86 cases as Write does. Some field limits follow from
// the pairs: a 24-character line is taken and 25 is not; a price has at most two decimals with a
// dot and stays below 10000000.00.
TEST_F(DemoRegister, RefusedCommandsAnswerAnErrorNumberAndChangeNothing) {
    const std::string name22(22, 'N');
    const std::pair<std::pair<unsigned char, std::string>, std::string> cases[] = {
        // Syntax.
        {{0x89, "6;1"}, "E1"},
        {{0x89, "x;1;"}, "E1"},
        {{0x89, ";1;"}, "E1"},
        {{0x89, "6;1;extra"}, "E1"},
        {{0x89, ""}, "E1"},
        {{0x86, "6;"}, "E1"},
        {{0x88, "0;"}, "E1"},
        {{0x8A, "0;abc;"}, "E1"},
        // Tables.
        {{0x89, "99;1;"}, "E2"},
        {{0x89, "-1;1;"}, "E2"},
        {{0x86, "4;1;X;"}, "E2"},
        {{0x88, "6;1;"}, "E2"},
        {{0x8A, "8;1;"}, "E2"},
        // Rows.
        {{0x86, "6;0;X;"}, "E3"},
        {{0x86, "6;11;X;"}, "E3"},
        {{0x86, "7;11;X;"}, "E3"},
        {{0x86, "2;31;A;1;"}, "E3"},
        {{0x86, "3;7;A;"}, "E3"},
        {{0x86, "8;100;N;1;1.00;;"}, "E3"},
        {{0x86, "13;0;N;;"}, "E3"},
        {{0x86, "12;100;1;"}, "E3"},
        {{0x86, "1;2;1;"}, "E3"},
        {{0x86, "0;1000000000000000;N;1;;1.00;0;1;1;;"}, "E3"},
        {{0x86, "70;341;" + std::string(96, '0') + ";"}, "E3"},
        // Fields.
        {{0x86, "6;1;" + std::string(25, 'X') + ";"}, "E4"},
        {{0x86, "6;1;A;B;"}, "E4"},
        {{0x86, "6;1;A"}, "E4"},
        {{0x86, "6;1;A\x02;"}, "E4"},
        {{0x86, "2;1;" + std::string(11, 'A') + ";1;"}, "E4"},
        {{0x86, "2;1;A;0;"}, "E4"},
        {{0x86, "2;1;A;;"}, "E4"},
        {{0x86, "2;1;A;12a;"}, "E4"},
        {{0x86, "2;1;A;123456789;"}, "E4"},
        {{0x86, "3;1;" + std::string(11, 'A') + ";"}, "E4"},
        {{0x86, "8;1;" + name22 + "N;1;1.00;;"}, "E4"},
        {{0x86, "8;1;N;9;1.00;;"}, "E4"},
        {{0x86, "8;1;N;-1;1.00;;"}, "E4"},
        {{0x86, "8;1;N;1;1.234;;"}, "E4"},
        {{0x86, "8;1;N;1;-1.00;;"}, "E4"},
        {{0x86, "8;1;N;1;10000000.00;;"}, "E4"},
        {{0x86, "8;1;N;1;1,50;;"}, "E4"},
        {{0x86, "8;1;N;1;;;"}, "E4"},
        {{0x86, "8;1;N;1;1.00;X;"}, "E4"},
        {{0x86, "13;1;N;X;"}, "E4"},
        {{0x86, "12;1;1000000000000000;"}, "E4"},
        {{0x86, "12;1;-1;"}, "E4"},
        {{0x86, "12;1;;"}, "E4"},
        {{0x86, "0;1;N;1;;1.00;3;1;1;;"}, "E4"},
        {{0x86, "0;1;N;1;;1.00;0;100;1;;"}, "E4"},
        {{0x86, "0;1;N;1;;1.00;0;1;100;;"}, "E4"},
        {{0x86, "0;1;N;1;" + std::string(16, '1') + ";1.00;0;1;1;;"}, "E4"},
        {{0x86, "1;1;100;"}, "E4"},
        {{0x86, "1;1;1;2;"}, "E4"},
        {{0x86, "5;1;21;"}, "E4"},
        {{0x86, "5;1;;;10;"}, "E4"},
        {{0x86, "14;1;256.0.0.0;0.0.0.0;0.0.0.0;0.0.0.0;0.0.0.0;"}, "E4"},
        {{0x86, "14;1;1.2.3;0.0.0.0;0.0.0.0;0.0.0.0;0.0.0.0;"}, "E4"},
        {{0x86, "14;1;   .0.0.0;0.0.0.0;0.0.0.0;0.0.0.0;0.0.0.0;"}, "E4"},
        {{0x86, "14;1;1.2.3.4;"}, "E4"},
        {{0x86, "70;1;" + std::string(95, '0') + ";"}, "E4"},
        {{0x86, "70;1;" + std::string(95, '0') + "G;"}, "E4"},
        // Reports are read only, the logo write only.
        {{0x86, "50;1;1.00;1.000;"}, "E5"},
        {{0x86, "53;1;1;"}, "E5"},
        {{0x89, "70;1;"}, "E6"},
        // Commands.
        {{0x81, "6;1;"}, "E7"},
        {{0x8B, ""}, "E7"},
        {{0x8C, ""}, "E8"},
    };
    for (const auto& [request, error] : cases) {
        const auto& [sub, text] = request;
        // Prints the subcommand in hex with its text, so a failing case is easy to find in the
        // list.
        EXPECT_EQ(Ask(sim, sub, text), error) << std::hex << int{sub} << " " << text;
    }
    // After all those refusals the rows still hold their demo values, so a refused write changed
    // nothing.
    EXPECT_EQ(Utf8(Read(sim, "6;1;")), "6;1;      МАГАЗИН ЗОРА;");
    EXPECT_EQ(Read(sim, "2;1;").substr(0, 4), "2;1;");
    EXPECT_EQ(Read(sim, "8;1;"), Ecr("8;1;ХРАНИТЕЛНИ СТОКИ;1;0.00;;"));
    EXPECT_EQ(Read(sim, "14;1;").substr(0, 20), "14;1;192.168.001.010");
}

TEST_F(DemoRegister, RequestWithAnotherCommandByteIsRefused) {
    // The data starts with 0x10 where the QtSerial requests have 0xFF before the subcommand 0x89.
    // The simulator answers E7, the unknown-command error.
    const std::string line = sim.OnBytes(ecrserial::BuildRequestFrame(0x21, "\x10\x89"
                                                                            "6;1;"));
    EXPECT_EQ(AnswerIn(line), "E7");
}

TEST_F(DemoRegister, ItemReportListsSoldItemsInOrder) {
    struct Entry {
        std::string item, name, quantity, amount;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> entries;
    // The item report (0x88) is read with the same row chaining. It lists only the items sold, in
    // number order. Their amounts add up to the 41.15 in the sales register.
    for (std::int64_t item = 1;;) {
        const std::string answer = Ask(sim, 0x88, "0;" + std::to_string(item) + ";");
        if (answer.starts_with("D"))
            break;
        entries.push_back(
            {Field(answer, 2), Utf8(Field(answer, 3)), Field(answer, 11), Field(answer, 12)});
        item = std::stoll(Field(answer, 2)) + 1;
    }
    const std::vector<Entry> expected{
        {"1", "ХЛЯБ БЯЛ", "12.000", "14.40"},   {"2", "МЛЯКО 3%", "3.000", "7.47"},
        {"5", "ВОДА 1.5Л", "6.000", "5.94"},    {"100", "Coca-Cola 0.5L", "4.000", "9.60"},
        {"1001", "ЯБЪЛКИ кг", "1.250", "3.74"},
    };
    EXPECT_EQ(entries, expected);
}

TEST_F(DemoRegister, DeleteOneItem) {
    EXPECT_EQ(Ask(sim, 0x8A, "0;2;"), "");
    // Once item 2 is deleted, reading row 2 gives the next stored item, 3. The report from 2 gives
    // 5, since item 3 sold nothing.
    EXPECT_EQ(Read(sim, "0;2;").substr(0, 4), "0;3;");
    EXPECT_EQ(Field(Ask(sim, 0x88, "0;2;"), 2), "5");
    // An item that is not there is gone already.
    EXPECT_EQ(Ask(sim, 0x8A, "0;4;"), "");
    EXPECT_EQ(Read(sim, "0;1;").substr(0, 4), "0;1;");
}

// 0x8C deletes all items only when the command just before it was 0x8D. Any command between them,
// even a read, makes it refuse with E8.
TEST_F(DemoRegister, DeleteAllItemsNeedsTheRequestBeforeIt) {
    EXPECT_EQ(Ask(sim, 0x8C, ""), "E8");
    EXPECT_EQ(Ask(sim, 0x8D, ""), "");
    EXPECT_EQ(Read(sim, "6;1;").substr(0, 4), "6;1;");
    EXPECT_EQ(Ask(sim, 0x8C, ""), "E8") << "another command came between the two";
    EXPECT_EQ(Read(sim, "0;1;").substr(0, 4), "0;1;");

    EXPECT_EQ(Ask(sim, 0x8D, ""), "");
    EXPECT_EQ(Ask(sim, 0x8C, ""), "");
    // After the deletion the item table and its report are both empty, while table 8 keeps its
    // rows.
    EXPECT_EQ(Read(sim, "0;0;"), "D");
    EXPECT_EQ(Ask(sim, 0x88, "0;1;"), "D");
    EXPECT_EQ(Ask(sim, 0x8C, ""), "E8") << "one 0x8D allows one deletion";
    EXPECT_EQ(Read(sim, "8;1;").substr(0, 4), "8;1;") << "other tables stay";
}

TEST_F(DemoRegister, FullItemTableRefusesNewItemsButTakesChanges) {
    EcrTables& tables = sim.Device().Tables();
    const TableLayout& items = *FindTable(kItemTable);
    // Fills the table directly, without commands, using keys from 10001 up with blank fields,
    // until RowCount reaches the layout's capacity.
    for (std::int64_t plu = 1; tables.RowCount(kItemTable) < items.capacity; ++plu)
        tables.Put(kItemTable, 10'000 + plu, Fields(items.fields.size()));
    // A new PLU in a full table is refused with E9, but an existing PLU can still be rewritten.
    EXPECT_EQ(Write(sim, "0;500000;N;1;;1.00;0;1;1;;"), "E9");
    EXPECT_EQ(Write(sim, "0;1;N;1;;1.00;0;1;1;;"), "");
}

TEST_F(DemoRegister, DemoRowsAreRowsTheRegisterWouldTakeFromTheTool) {
    for (const TableLayout& table : TableLayouts()) {
        for (const auto& [row, fields] : sim.Device().Tables().Rows(table.number)) {
            std::string text;
            for (const std::string& field : fields)
                text += field + ';';
            // Each stored demo row, turned back into text, must come through CheckRow unchanged,
            // and its key must lie inside the table's firstRow to lastRow range.
            EXPECT_EQ(CheckRow(table, text, nullptr), fields) << table.name << " row " << row;
            EXPECT_TRUE(row >= table.firstRow && row <= table.lastRow) << table.name;
        }
    }
}

TEST_F(DemoRegister, RowTooLongForOneAnswerIsRefusedNotCut) {
    // Sets all register values to 1234567.89. Each field then takes 11 characters with its ';',
    // and the 43 of them make the row longer than one answer can carry. The register answers E10
    // instead of a cut row.
    sim.Device().Counters().ecr.fill(*tillora::Fixed::Parse("1234567.89"));
    EXPECT_EQ(Read(sim, "53;1;"), "E10");
}

TEST_F(EmptyRegister, ListsAreEmptyAndSettingsHaveFactoryValues) {
    // The lists and the registers start empty.
    for (const char* table : {"0", "2", "8", "13", "50", "51", "52"})
        EXPECT_EQ(Read(sim, std::string(table) + ";0;"), "D") << table;
    // The ECR register row always exists and holds 43 fields, all zero on an empty register.
    EXPECT_EQ(Read(sim, "53;1;"), "53;1;" + Repeat("0;", 43));
    EXPECT_EQ(Ask(sim, 0x88, "0;1;"), "D");
    // The settings and the fixed lines are there from their first row to their last.
    const std::pair<std::string, std::string> cases[] = {
        {"1;1;", "1;1;1;" + Repeat("0;", 14)},
        {"3;6;", "3;6;" + Ecr("ДРУГО") + ";"},
        {"5;1;", "5;1;" + Repeat("0;", 8)},
        {"6;10;", "6;10;;"},
        {"7;1;", "7;1;;"},
        {"12;99;", "12;99;0;"},
        {"14;1;", "14;1;192.168.001.100;255.255.255.000;192.168.001.001;192.168.001.001;"
                  "000.000.000.000;"},
    };
    // Both sides go through Utf8, because the expected text was built with Ecr and the answers
    // arrive as register bytes.
    for (const auto& [request, answer] : cases)
        EXPECT_EQ(Utf8(Read(sim, request)), Utf8(answer)) << request;
    // One row past each fixed range ends the table: table 1 has one row, 3 has six, 6 has ten and
    // 12 has ninety-nine.
    for (const char* table : {"1;2;", "3;7;", "6;11;", "12;100;"})
        EXPECT_EQ(Read(sim, table), "D") << table;
}

TEST_F(EmptyRegister, ReportsFollowTheProgrammedRows) {
    EXPECT_EQ(Write(sim, "8;0;N;1;1.00;;"), "");
    EXPECT_EQ(Write(sim, "13;7;G;;"), "");
    EXPECT_EQ(Write(sim, "2;3;OP;1;"), "");
    // The department report numbers department 0 as 100.
    EXPECT_EQ(Read(sim, "51;1;"), "51;100;0.00;0.000;");
    EXPECT_EQ(Read(sim, "50;1;"), "50;7;0.00;0.000;");
    EXPECT_EQ(Read(sim, "52;1;"), "52;3;OP;3;" + Repeat("0;", 22));
    // Empty fields of a parameter row keep the values the register holds.
    EXPECT_EQ(Write(sim, "1;1;;1;0;;;0;0;0;0;0;0;0;0;0;1;"), "");
    // The first field was left empty, so it keeps its factory value of 1; the fields that were
    // given take their new values.
    EXPECT_EQ(Read(sim, "1;1;"), "1;1;1;1;0;0;0;0;0;0;0;0;0;0;0;0;1;");
}

} // namespace
} // namespace ecrsim::test
