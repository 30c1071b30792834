/*
 * Tests TableFile, which turns a MemTable into semicolon-delimited, quoted, CR LF text and back.
 * Write produces the text, Read parses a whole text, and Save and Load do the same through a file.
 * The helpers add rows (AddRow), render a table as comparable strings (Dump), send one text
 * through both Read and Load (kReaders, LoadText), and turn a thrown error into its message
 * (ErrorOf), so each case compares plain strings. The ReadLines fixture gives a keyed table whose
 * handlers fill defaults and refuse some rows. The TableFiles fixture gives a 200-row items table
 * and its own temporary folder.
 */
#include "tool/data/TableFile.h"

#include "tests/support/ItemTable.h"
#include "tool/data/Error.h"
#include "tool/data/MemTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace tillora;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

using testsupport::DefineItems;

// Appends one row; an entry of nullptr leaves its field empty.
void AddRow(MemTable& table, const std::vector<const char*>& texts) {
    // Fields are set between Append and Post, so the whole row is filled before it is posted; a
    // list shorter than the field count leaves the trailing fields empty too.
    table.Append();
    for (std::size_t f = 0; f < texts.size(); ++f)
        if (texts[f])
            table.Fields(static_cast<int>(f)).SetText(texts[f]);
    table.Post();
}

// Shows CR, LF and NUL as backslash sequences, so failure messages stay on one line and keep their
// NULs; e.g. "a\r\nb" becomes a\r\nb with literal backslashes.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out;
}

// Rows as "value|value|...": "-" for empty, texts in brackets.
std::vector<std::string> Dump(const MemTable& table) {
    // Rows are taken by index in table order, so comparing dumps also checks the order of rows.
    std::vector<std::string> rows;
    for (int r = 0; r < table.RecordCount(); ++r) {
        std::string row;
        for (int f = 0; f < table.FieldCount(); ++f) {
            const Value& v = table.RowValue(r, f);
            row += f ? "|" : "";
            // The brackets tell an empty text "[]" from a null "-", and a text "5" from the number
            // 5; e.g. key 1, empty Text, Flag False and null Sum dump as 1|[]|False|-.
            row += v.IsNull() ? "-" : v.IsString() ? "[" + Escaped(v.AsText()) + "]" : v.AsText();
        }
        rows.push_back(row);
    }
    return rows;
}

// Reads `text` as Load reads a file that holds it.
void LoadText(MemTable& table, const std::string& text) {
    // The process id in the name keeps test processes that run at the same time from sharing one
    // file.
    const fs::path path =
        fs::temp_directory_path() / ("tillora_load_text_" + std::to_string(::getpid()) + ".csv");
    // Binary mode writes CR, LF and NUL bytes exactly as given.
    std::ofstream(path, std::ios::binary) << text;
    // The destructor removes the file even when Load throws, as the error cases expect it to.
    struct Removed {
        fs::path path;
        ~Removed() { fs::remove(path); }
    } removed{path};
    TableFile::Load(table, path.string());
}

// The two ways a text is read: given whole, and loaded from a file a block
// at a time.
const struct {
    // The case-driven ReadLines tests run every case through both entries, so Read and Load are
    // held to the same rows and the same messages.
    const char* Name;
    void (*Read)(MemTable&, const std::string&);
} kReaders[] = {
    {"Read", [](MemTable& table, const std::string& text) { TableFile::Read(table, text); }},
    {"Load", LoadText},
};

// The error's message; a refused file row's with its line, as "Line N: ...".
std::string ErrorOf(const std::function<void()>& action) {
    // An ERowRefused gets "Line N: " added. Any other Error gives its bare message, and no
    // exception gives "", which the tests take as success.
    try {
        action();
    } catch (const ERowRefused& e) {
        return "Line " + std::to_string(e.Line()) + ": " + e.what();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

TEST(TableFile, WritesHeaderQuotedValuesAndCrLf) {
    MemTable items;
    DefineItems(items);
    // The expected text has PLU 1 before 25, though 25 was added first. A nullptr field and the
    // empty Prc "" are both written as nothing between delimiters, and "100%" is written with its
    // percent sign doubled.
    AddRow(items, {"25", "100% juice", nullptr, "", nullptr, nullptr, nullptr, "3800000000001"});
    AddRow(items, {"1", "Milk \"Fresh\"", "2", "1.50", "0", "1", "1", nullptr});
    // Every value is quoted and inner quotes are doubled; each line, the header included, ends
    // with a delimiter and then CR LF.
    EXPECT_EQ(TableFile::Write(items),
              "\"PLU\";\"Name\";\"VAT\";\"Prc\";\"PrcType\";\"Stn\";\"Grp\";\"Bar\";\r\n"
              "\"1\";\"Milk \"\"Fresh\"\"\";\"2\";\"1.50\";\"0\";\"1\";\"1\";;\r\n"
              "\"25\";\"100%% juice\";;;;;;\"3800000000001\";\r\n");

    MemTable params;
    params.AddField("Description", FieldType::String, 100);
    params.AddField("Value", FieldType::Integer);
    params.AddField("Reserved", FieldType::Boolean);
    params.AddField("Sum", FieldType::Currency);
    params.Open();
    // Inside a quoted text, CR LF is written as %c%n and the delimiter stays as it is; the
    // Currency value 12.50 is written as 12.5.
    AddRow(params, {"a;b\r\n", "-5", "True", "12.50"});
    // The \0 ends the C string that AddRow passes, so the field holds only the three bytes before
    // it, as the expected text shows.
    AddRow(params, {"\xC0\xE1\xE2\0", "2147483647", "False", "-0.0001"});
    EXPECT_EQ(TableFile::Write(params),
              "\"Description\";\"Value\";\"Reserved\";\"Sum\";\r\n"
              "\"a;b%c%n\";\"-5\";\"True\";\"12.5\";\r\n"
              "\"\xC0\xE1\xE2\";\"2147483647\";\"False\";\"-0.0001\";\r\n");

    // A table with no rows still gets its header line.
    MemTable empty;
    DefineItems(empty);
    EXPECT_EQ(TableFile::Write(empty),
              "\"PLU\";\"Name\";\"VAT\";\"Prc\";\"PrcType\";\"Stn\";\"Grp\";\"Bar\";\r\n");
}

TEST(TableFile, TextsSurviveARoundTrip) {
    // Each text holds something Write must encode: quotes, percent signs, CR, LF, NUL or
    // delimiters, or bytes above 0x7F.
    const std::vector<std::string> texts = {
        "say \"hi\"",
        "\"",
        "\"\"",
        "50%",
        "%",
        "%%",
        "%x",
        "%c",
        "%0%n",
        std::string("a\r\nb\0c\rd\ne", 11),
        std::string(1, '\0'),
        ";",
        ";;\";",
        "\xC0\xE1\xE2\xFF\x98",
        "",
        "  spaces  ",
        "True",
    };
    MemTable table;
    table.AddField("N", FieldType::Integer);
    table.AddField("Text", FieldType::String, 20);
    table.SetKeyField("N");
    table.Open();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        table.Append();
        table.Fields(0).SetAsInteger(static_cast<std::int64_t>(i));
        table.Fields(1).SetText(texts[i]);
        table.Post();
    }
    // Key -1 sorts first, so this row with a null Text is row 0 in the dumps.
    table.Append();
    table.Fields(0).SetAsInteger(-1); // a row whose text is empty
    table.Post();
    std::string file = TableFile::Write(table);
    // No NUL reaches the file, so NULs inside texts must be encoded.
    EXPECT_EQ(file.find('\0'), std::string::npos);
    std::size_t lineEnds = 0;
    // Each CR or LF must begin a CR LF pair, which counts as one line end and is skipped;
    // texts.size() + 2 counts the header, one row per text and the -1 row.
    for (std::size_t i = 0; i < file.size(); ++i)
        if (file[i] == '\r' || file[i] == '\n') {
            ASSERT_EQ(file.compare(i, 2, "\r\n"), 0) << "only CR LF line ends, at " << i;
            ++lineEnds;
            ++i;
        }
    EXPECT_EQ(lineEnds, texts.size() + 2);

    // Field names differ in case from the written header, so Read must match column names without
    // regard to case.
    MemTable back;
    back.AddField("n", FieldType::Integer);
    back.AddField("TEXT", FieldType::String, 20);
    back.SetKeyField("n");
    back.Open();
    TableFile::Read(back, file);
    // An empty text is written as nothing, as a null is: it reads back empty
    // and the file saves again byte for byte.
    std::vector<std::string> expected = Dump(table);
    // Row 15 holds key 14, the empty text, because the -1 row comes first; it reads back null, so
    // the dump shows "-" and not "[]".
    expected[15] = "14|-";
    EXPECT_EQ(Dump(back), expected);
    EXPECT_TRUE(back.RowValue(0, 1).IsNull());
    EXPECT_EQ(back.RowValue(15, 1).AsText(), "");
    // Drops everything before the first CR LF, i.e. the header, which is written from each table's
    // own field names.
    const auto rows = [](const std::string& text) { return text.substr(text.find("\r\n")); };
    EXPECT_EQ(rows(TableFile::Write(back)), rows(file)); // the header differs in case
}

// Texts of bytes that pair into UTF-8 more often than chance would have them.
std::string RandomText(std::mt19937& random, std::size_t maxLength) {
    // Three characters in four come from this list and the rest from any byte from 1 to 255, so no
    // NUL is ever produced; lengths run from 0 to maxLength inclusive.
    static const unsigned char kBytes[] = {'a',  ' ',  '"',  '%',  ';',  0xC2, 0xD0,
                                           0xD1, 0xD2, 0xDF, 0xE2, 0xF0, 0x80, 0x84,
                                           0x98, 0x9A, 0xB0, 0xB9, 0xBF};
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kBytes) - 1);
    std::uniform_int_distribution<int> any(1, 255);
    std::string text(length(random), ' ');
    for (char& c : text)
        c = static_cast<char>(random() % 4 ? kBytes[pick(random)] : any(random));
    return text;
}

TEST(TableFile, WhatTheToolWritesItReads) {
    // A fixed seed makes the 3000 rounds the same on every run, so a failure can be repeated.
    std::mt19937 random(41);
    for (int round = 0; round < 3000; ++round) {
        MemTable table;
        DefineItems(table);
        // 0 to 3 rows, keyed 0 upward, so empty tables are covered as well.
        const int rows = static_cast<int>(random() % 4);
        for (int r = 0; r < rows; ++r) {
            table.Append();
            table.Fields(0).SetAsInteger(r);
            // An empty text is saved as nothing and reads back as no text.
            for (const auto& [field, size] : {std::pair{1, 22}, std::pair{7, 15}})
                if (const std::string text = RandomText(random, size); !text.empty())
                    table.Fields(field).SetText(text);
            table.Post();
        }
        const std::string file = TableFile::Write(table);
        MemTable back;
        DefineItems(back);
        // On failure the escaped file is printed, so the case can be rebuilt.
        ASSERT_EQ(ErrorOf([&] { TableFile::Read(back, file); }), "") << Escaped(file);
        ASSERT_EQ(Dump(back), Dump(table)) << Escaped(file);
    }

    // Windows-1251 bytes that read as UTF-8 of characters the code page
    // holds ("РљР°" is "Ка" in UTF-8) are saved as UTF-8 with the mark.
    MemTable table;
    DefineItems(table);
    AddRow(table, {"1", "\xD0\x9A\xD0\xB0"});
    const std::string file = TableFile::Write(table);
    // EF BB BF is the UTF-8 byte-order mark; it must come before the header.
    EXPECT_THAT(file, StartsWith("\xEF\xBB\xBF\"PLU\";"));
    MemTable back;
    DefineItems(back);
    TableFile::Read(back, file);
    EXPECT_EQ(Dump(back), Dump(table));
}

TEST(TableFile, AWindows1251FileIsNotTakenForUtf8) {
    // "Я№" is DF B9, U+07F9 in UTF-8, which no register holds; and what a
    // fuzzer found read, saved and refused when read back.
    const std::string files[] = {
        "\"PLU\";\"Name\";\r\n\"1\";\"\xDF\xB9\";\r\n",
        "\"\";\"Name\";\"V\"Bread\xEA;\"Name\r;\x1B\xDAigh\x06\xF1\xF1\xF1\xF1\xF1.%n\"=\"3\";;"
        "\xDE\xBC;\n",
    };
    // Each text must read without error, its saved form must read back to the same rows, and
    // saving again must give the same bytes, so a read-write cycle is stable.
    for (const std::string& text : files) {
        MemTable table;
        DefineItems(table);
        ASSERT_EQ(ErrorOf([&] { TableFile::Read(table, text); }), "") << Escaped(text);
        const std::string saved = TableFile::Write(table);
        MemTable back;
        DefineItems(back);
        ASSERT_EQ(ErrorOf([&] { TableFile::Read(back, saved); }), "") << Escaped(saved);
        EXPECT_EQ(Dump(back), Dump(table));
        EXPECT_EQ(TableFile::Write(back), saved);
    }
    MemTable table;
    DefineItems(table);
    // The two bytes are kept as they are and are not converted.
    TableFile::Read(table, files[0]);
    EXPECT_EQ(table.RowValue(0, 1).AsText(), "\xDF\xB9");
}

// A page-like table: keyed lines whose insert handler fills defaults and
// whose post handler refuses high line numbers.
class ReadLines : public ::testing::Test {
protected:
    void SetUp() override {
        table.AddField("Line", FieldType::Integer);
        table.AddField("Text", FieldType::String, 10);
        table.AddField("Flag", FieldType::Boolean);
        table.AddField("Sum", FieldType::Currency);
        table.SetKeyField("Line");
        // These defaults are set on each insert; the "missing columns stay empty" case expects
        // reading not to keep them.
        table.AfterInsert = [](MemTable& t) {
            t.FieldByName("Text").SetText("default");
            t.FieldByName("Flag").SetAsBoolean(true);
        };
        // Any Line above 100 is refused, which gives the error in the "refused by the table's
        // check" cases and the block cases.
        table.BeforePost = [](MemTable& t) {
            if (t.FieldByName("Line").AsInteger() > 100)
                throw Error("Incorrect number of lines!");
        };
        table.Open();
    }

    MemTable table;
};

TEST_F(ReadLines, ReadsFilesAsTheFormatAllows) {
    // rows are Dump strings; an empty list means the read leaves no rows.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> rows;
    } cases[] = {
        {"columns in another order and case, an extra column ignored",
         "\"text\";\"EXTRA\";\"LINE\";\r\n\"a\";\"x\";\"1\";\r\n",
         {"1|[a]|-|-"}},
        {"missing columns stay empty whatever the insert handler set",
         "\"Line\";\r\n\"2\";\r\n",
         {"2|-|-|-"}},
        {"empty values and empty quoted values",
         "\"Line\";\"Text\";\"Flag\";\"Sum\";\r\n\"1\";\"\";\"\";\"\";\r\n\"2\";;;;\r\n",
         {"1|[]|False|-", "2|-|-|-"}},
        {"percent sequences; any other stays as it is",
         "\"Line\";\"Text\";\r\n\"1\";\"%%%c%n%0\";\r\n\"2\";\"%x%\";\r\n\"3\";\"a%Cb%%%\";\r\n",
         {"1|[%\\r\\n\\0]|-|-", "2|[%x%]|-|-", "3|[a%Cb%%]|-|-"}},
        {"unquoted values; values past the header and missing ones",
         "\"Line\";\"Text\";\r\n3;abc;extra;\"more\";\r\n4\r\n",
         {"3|[abc]|-|-", "4|-|-|-"}},
        {"booleans are true only for True",
         "\"Line\";\"Flag\";\r\n1;\"True\";\r\n2;\"true\";\r\n3;\"False\";\r\n4;yes;\r\n",
         {"1|-|True|-", "2|-|False|-", "3|-|False|-", "4|-|False|-"}},
        {"CR, LF, NUL and runs of them end lines",
         std::string("\"Line\"\n\n\"1\"\r\r\n\"2\"\0\"3\"\r\n\r\n", 26),
         {"1|-|-|-", "2|-|-|-", "3|-|-|-"}},
        {"doubled quotes and delimiters inside quotes",
         "\"Line\";\"Text\";\r\n1;\"say \"\"hi\"\"\";\r\n2;\"\"\"\";\r\n3;\"a;b\";\r\n",
         {"1|[say \"hi\"]|-|-", "2|[\"]|-|-", "3|[a;b]|-|-"}},
        {"text after a closing quote is skipped up to the delimiter",
         "\"Line\";\"Text\";\"Sum\";\r\n\"1\";\"ab\"cd;\"5\";\r\n",
         {"1|[ab]|-|5"}},
        {"a quote left open runs to the end of the line",
         "\"Line\";\"Text\";\r\n\"1\";\"abc\r\n",
         {"1|[abc]|-|-"}},
        {"rows take their key's place",
         "\"Line\";\r\n\"3\";\r\n\"1\";\r\n\"2\";\r\n",
         {"1|-|-|-", "2|-|-|-", "3|-|-|-"}},
        {"money with a point",
         "\"Line\";\"Sum\";\r\n1;\"-12.3456\";\r\n2;\"7\";\r\n",
         {"1|-|-|-12.3456", "2|-|-|7"}},
        {"an empty file", "", {}},
        {"a header alone", "\"Line\";\"Text\";\r\n", {}},
        {"Windows-1251 texts stay as they are",
         "\"Line\";\"Text\";\r\n1;\"\xCA\xE0\xF1\";\r\n",
         {"1|[\xCA\xE0\xF1]|-|-"}},
        {"UTF-8 texts are taken into Windows-1251, a byte-order mark dropped",
         "\xEF\xBB\xBF\"Line\";\"Text\";\r\n1;\"\xD0\x9A\xD0\xB0\";\r\n2;\"\xE2\x84\x96\";\r\n",
         {"1|[\xCA\xE0]|-|-", "2|[\xB9]|-|-"}},
        {"what only looks like UTF-8 stays as it is: an overlong form, a surrogate",
         "\"Line\";\"Text\";\r\n1;\"\xC0\x80\";\r\n2;\"\xED\xA0\x80\";\r\n3;\"\xD0\x9A\";\r\n",
         {"1|[\xC0\x80]|-|-", "2|[\xED\xA0\x80]|-|-", "3|[\xD0\x9A]|-|-"}},
    };
    // One table serves every case and reader in turn, so each expected list also checks that a
    // read replaces the rows already there instead of adding to them.
    for (const auto& reader : kReaders)
        for (const auto& c : cases) {
            reader.Read(table, c.text);
            EXPECT_EQ(Dump(table), c.rows) << reader.Name << ": " << c.name;
        }
}

TEST_F(ReadLines, TheFirstBadRowEndsTheLoadAndTheRowsBeforeItStay) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
        std::vector<std::string> rows;
    } cases[] = {
        {"refused by the table's check",
         "\"Line\";\r\n\"5\";\r\n\"101\";\r\n\"6\";\r\n",
         "Line 3: Incorrect number of lines!",
         {"5|-|-|-"}},
        {"a key the file holds twice",
         "\"Line\";\"Text\";\r\n\"1\";\"a\";\r\n\"2\";\"b\";\r\n\"1\";\"c\";\r\n\"3\";\r\n",
         "Line 4: Duplicate index value. Operation aborted.",
         {"1|[a]|-|-", "2|[b]|-|-"}},
        {"letters in a number column",
         "\"Line\";\r\n\"1\";\r\n\"x1\";\r\n\"2\";\r\n",
         "Line 3: 'x1' is not a valid integer value",
         {"1|-|-|-"}},
        {"a comma in money",
         "\"Line\";\"Sum\";\r\n\"1\";\"1,5\";\r\n",
         "Line 2: '1,5' is not a valid floating point value",
         {}},
        {"lines ended by CR alone",
         "\"Line\";\r\"1\";\r\r\n\"101\";\r\n",
         "Line 4: Incorrect number of lines!",
         {"1|-|-|-"}},
        {"a text longer than its field",
         "\"Line\";\"Text\";\r\n\"1\";\"12345678901\";\r\n",
         "Line 2: '12345678901' is too long for field \"Text\" (at most 10 characters)",
         {}},
        {"a header of more fields than any table has",
         "\"Line\";" + std::string(256, ';') + "\r\n\"1\";\r\n",
         "Line 1: The line has more than 256 fields: no table has so many.",
         {}},
        {"a row of more fields than any table has",
         "\"Line\";\r\n\"1\";\r\n\"2\";" + std::string(256, ';') + "\r\n",
         "Line 3: The line has more than 256 fields: no table has so many.",
         {"1|-|-|-"}},
        {"a UTF-8 file with a byte that is no UTF-8",
         "\"Line\";\"Text\";\r\n\"1\";\"\xD0\x9A\xD0\xB0\";\r\n\"2\";\"\xD0\x9A\xE9\";\r\n\"3\";"
         "\"\xC9\";\r\n",
         "Line 3: The file is UTF-8 but for the byte 0xE9, which is no UTF-8 (more on line 4): "
         "save it as UTF-8 throughout.",
         {}},
        {"a UTF-8 text holding what Windows-1251 has not",
         "\xEF\xBB\xBF\"Line\";\"Text\";\r\n\"1\";\"\xD0\x9A\";\r\n\"2\";\"\xE4\xB8\xAD\";\r\n",
         "Line 3: \"\xE4\xB8\xAD\" is not a valid symbol in \"Text\": Windows-1251, the ECR's code "
         "page, cannot hold it.",
         {"1|[\xCA]|-|-"}},
    };
    for (const auto& reader : kReaders)
        for (const auto& c : cases) {
            const std::string name = std::string(reader.Name) + ": " + c.name;
            EXPECT_EQ(ErrorOf([&] { reader.Read(table, c.text); }), c.message) << name;
            EXPECT_EQ(Dump(table), c.rows) << name;
            // Browse means no insert is left pending after the failure, and RecNo puts the table
            // on its first row, or at 0 when it is empty.
            EXPECT_EQ(table.State(), TableState::Browse) << name;
            EXPECT_EQ(table.RecNo(), c.rows.empty() ? 0 : 1) << name;
        }
}

TEST_F(ReadLines, AFileOfMoreRowsThanATableHoldsIsRefusedBeforeItsRowsAreRead) {
    std::string text = "\"Line\";\r\n";
    const std::string row = "1;\r\n";
    // Reserving once avoids reallocating while the text grows past a million rows; the loop writes
    // kMaxFileRows + 1 rows, one past the limit.
    text.reserve(text.size() + row.size() * (TableFile::kMaxFileRows + 1));
    for (std::int64_t i = 0; i <= TableFile::kMaxFileRows; ++i)
        text += row;
    for (const auto& reader : kReaders) {
        // A row is added before each read, so the empty dump afterwards shows the refusal cleared
        // what the table held.
        AddRow(table, {"7"});
        // Every row holds the key 1: read, the second would be refused as a duplicate.
        EXPECT_EQ(ErrorOf([&] { reader.Read(table, text); }),
                  "The file has more than 1000000 rows: no table holds so many.")
            << reader.Name;
        EXPECT_EQ(Dump(table), std::vector<std::string>{}) << reader.Name; // emptied, nothing read
    }
}

// Load reads a file a block at a time: a line end or a line that straddles
// the end of a block is read as a whole text reads it, and the lines after
// it keep their numbers.
TEST_F(ReadLines, LoadReadsLinesAcrossItsBlocksAsTheWholeTextReads) {
    const std::string header = "\"Line\";\"Extra\";\r\n";
    // A first row whose line runs to `end` (from the file's start), its
    // second column a filler the table has no field for.
    const auto firstRow = [&](std::size_t end) {
        // The 4 is the length of "\"1\";", so header + firstRow(end) is exactly `end` bytes. With
        // end = block - 1, the CR is the last byte of the first block and the LF the first byte of
        // the next.
        return "\"1\";" + std::string(end - header.size() - 4, 'x');
    };
    const std::size_t block = TableFile::kReadBlock;
    const std::string rest = "\"2\";\"y\";\r\n\"101\";\r\n";
    const struct {
        const char* Name;
        std::string Text;
    } cases[] = {
        {"CR LF split by the block's end", header + firstRow(block - 1) + "\r\n" + rest},
        {"a CR alone ends the block", header + firstRow(block - 1) + "\r" + rest},
        {"a line end ends the block", header + firstRow(block - 2) + "\r\n" + rest},
        {"a line longer than a block", header + firstRow(2 * block + 10) + "\r\n" + rest},
        {"a NUL and CRs across the block's end",
         header + firstRow(block - 2) + std::string("\r\0\r\r\n", 5) + rest},
    };
    for (const auto& c : cases) {
        // Read on the whole text is the reference; Load must give the same message, line number
        // included, and the same rows.
        const std::string read = ErrorOf([&] { TableFile::Read(table, c.Text); });
        const std::vector<std::string> rows = Dump(table);
        // Only a substring is checked, because runs of CR and NUL add line ends, so the line
        // number differs from case to case.
        ASSERT_THAT(read, HasSubstr("Incorrect number of lines!")) << c.Name;
        EXPECT_EQ(rows, (std::vector<std::string>{"1|-|-|-", "2|-|-|-"})) << c.Name;
        EXPECT_EQ(ErrorOf([&] { LoadText(table, c.Text); }), read) << c.Name;
        EXPECT_EQ(Dump(table), rows) << c.Name;
    }
}

// Counts a whole-table reset apart from row and cursor notices, so a test can tell one reset from
// row-by-row updates.
class ResetCounter : public TableListener {
public:
    void BeginReset() override { ++resets; }
    void BeginInsertRow(int) override { ++others; }
    void RowChanged(int) override { ++others; }
    void CurrentChanged() override { ++others; }
    int resets = 0;
    int others = 0;
};

TEST_F(ReadLines, ReadReplacesTheRowsUnderOneReset) {
    // Starting from other rows, with the last one current, lets RecNo 1 afterwards show that the
    // read goes back to the first row.
    TableFile::Read(table, "\"Line\";\r\n\"50\";\r\n\"60\";\r\n");
    table.Last();
    ResetCounter view;
    // The listener is added only after the first read, so the counts cover the second and third
    // reads alone.
    table.AddListener(&view);
    TableFile::Read(table, "\"Line\";\r\n\"3\";\r\n\"1\";\r\n\"2\";\r\n");
    EXPECT_THAT(Dump(table), ElementsAre("1|-|-|-", "2|-|-|-", "3|-|-|-"));
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_EQ(view.resets, 1);
    // Three rows were inserted but no row notices came, only the single reset.
    EXPECT_EQ(view.others, 0);
    EXPECT_FALSE(table.ControlsDisabled());
    // A failing read still counts one reset, and afterwards the controls are enabled again, as on
    // success.
    EXPECT_NE(ErrorOf([&] { TableFile::Read(table, "\"Line\";\r\n\"x\";\r\n"); }), "");
    EXPECT_EQ(view.resets, 2);
    EXPECT_FALSE(table.ControlsDisabled());
}

class TableFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name give each test in each process its own folder;
        // remove_all clears anything left from an earlier run.
        dir = fs::temp_directory_path() /
              ("tillora_tablefile_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        DefineItems(items);
        for (int i = 1; i <= 200; ++i)
            AddRow(items, {std::to_string(i).c_str(), "Item", "1", "1.00", "0", "1", "1", nullptr});
    }
    // Owner permissions are restored on the folder and everything under it first, because a case
    // leaves a folder read-only and its entries could not be removed otherwise.
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    // Binary reads keep CR LF and other bytes, so the contents compare exactly.
    static std::string Contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void Put(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path dir;
    MemTable items;
};

TEST_F(TableFiles, SaveAndLoadRoundTrip) {
    const fs::path path = dir / "items.csv";
    // The old file is longer than the new text, so an exact match afterwards shows Save replaces
    // the file and does not write over its start.
    Put(path, "an older and longer file that the save replaces entirely");
    TableFile::Save(items, path.string());
    EXPECT_EQ(Contents(path), TableFile::Write(items));
    MemTable back;
    DefineItems(back);
    TableFile::Load(back, path.string());
    EXPECT_EQ(Dump(back), Dump(items));
}

// Makes writes past `bytes` fail for this process (EFBIG) while alive.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first, so a write past the limit fails with EFBIG and does not end the
    // process; only the soft limit rlim_cur is lowered.
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler, so no write between the two steps can raise
    // SIGXFSZ with the handler set back.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(TableFiles, FailedSaveLeavesThePreviousFileWhole) {
    const std::string previous = "\"PLU\";\r\n\"7\";\r\n";
    struct Case {
        const char* name;
        std::function<fs::path()> prepare; // gives the path to save to
        bool needsNonRoot;
        rlim_t sizeLimit; // 0: none
    } cases[] = {
        {"path is a folder",
         [&] {
             fs::create_directory(dir / "folder.csv");
             return dir / "folder.csv";
         },
         false, 0},
        {"folder missing", [&] { return dir / "missing" / "items.csv"; }, false, 0},
        {"disk full while writing",
         [&] {
             Put(dir / "full.csv", previous);
             return dir / "full.csv";
         },
         false, 1024},
        {"folder not writable",
         [&] {
             fs::create_directory(dir / "locked");
             Put(dir / "locked" / "items.csv", previous);
             fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
             return dir / "locked" / "items.csv";
         },
         true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Permission bits do not stop root, so the locked-folder case would save and could not
        // fail.
        if (c.needsNonRoot && ::geteuid() == 0) {
            std::cout << "[ SKIPPED  ] " << c.name << ": root may write anywhere\n";
            continue;
        }
        const fs::path path = c.prepare();
        // Checked before the save, so only cases that had a file check that it is unchanged.
        const bool existed = fs::is_regular_file(path);
        std::string error;
        {
            // The limit is scoped to this block, so Contents and the folder listing below run
            // without it.
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(c.sizeLimit);
            error = ErrorOf([&] { TableFile::Save(items, path.string()); });
        }
        EXPECT_THAT(error, StartsWith("Cannot create file \"" + path.string() + "\". "));
        // 23 is the length of the fixed text around the path, "Cannot create file \"" and "\". ",
        // so a longer message also carries the system's reason.
        EXPECT_GT(error.size(), path.string().size() + 23) << "with the system's reason";
        if (existed) {
            EXPECT_EQ(Contents(path), previous);
        }
        // In the missing-folder case the parent does not exist; with the error_code overload the
        // loop simply runs no times and does not throw.
        std::error_code noFolder;
        for (const auto& entry : fs::directory_iterator(path.parent_path(), noFolder))
            EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr(".csv.")))
                << "a temporary file was left behind";
    }
}

// A table whose file runs past a block and must be written as UTF-8: each
// part is converted as the whole text would be.
TEST_F(TableFiles, ALargeTableSavedInPartsReadsBack) {
    // 29,800 more rows make the file longer than a read block.
    for (int i = 201; i <= 30000; ++i) // "РљР°" in Windows-1251: "Ка" as UTF-8 bytes
        AddRow(items, {std::to_string(i).c_str(), "\xD0\x9A\xD0\xB0", "1", "1.00", "0", "1", "1",
                       "4600000000001"});
    const fs::path path = dir / "items.csv";
    TableFile::Save(items, path.string());
    const std::string saved = Contents(path);
    // The saved file must run past one block, so Save writes it in more than one part.
    ASSERT_GT(saved.size(), TableFile::kReadBlock);
    EXPECT_TRUE(saved.starts_with("\xEF\xBB\xBF"));
    // The file equals Write's whole text, so converting in parts gave the same bytes as converting
    // at once.
    EXPECT_EQ(saved, TableFile::Write(items));
    MemTable back;
    DefineItems(back);
    TableFile::Load(back, path.string());
    EXPECT_EQ(Dump(back), Dump(items));
}

TEST_F(TableFiles, FailedLoadNamesTheFileAndKeepsTheTable) {
    // Both a missing file and a folder fail to open.
    for (const fs::path& path : {dir / "none.csv", dir}) {
        std::string error = ErrorOf([&] { TableFile::Load(items, path.string()); });
        EXPECT_THAT(error, StartsWith("Cannot open file \"" + path.string() + "\". "));
        // 21 is the length of "Cannot open file \"" and "\". ", so a longer message also carries
        // the reason.
        EXPECT_GT(error.size(), path.string().size() + 21) << "with the system's reason";
        // The table keeps its 200 rows, so a failed open leaves it as it was.
        EXPECT_EQ(items.RecordCount(), 200);
    }
}

} // namespace
