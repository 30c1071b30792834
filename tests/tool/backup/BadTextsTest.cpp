// Texts a register holds that it cannot be sent back: found row by row and
// named, and a backup's page file loaded without their rows, the rest as the
// page loads any file.
#include "tool/backup/BadTexts.h"

#include "tests/support/ScriptedHost.h"
#include "tool/backup/RegisterBackup.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/pages/PageSetup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

namespace tillora {
namespace {

using ::testing::HasSubstr;

// The table has a key field, two more text fields and an integer field between them, so the search
// must pass over a field that holds no text. Entries come out row by row and, within a row, in
// field order; rows are counted from 0 in the order appended. The first row is plain and yields
// nothing, and the third holds two faults in two fields, giving two entries.
TEST(BadTexts, EachTextTheRuleRefusesIsNamedByPageRowKeyFieldAndCharacter) {
    MemTable table;
    table.AddField("Code", FieldType::String, 20);
    table.AddField("Name", FieldType::String, 20);
    table.AddField("Count", FieldType::Integer);
    table.AddField("Note", FieldType::String, 20);
    table.Open();
    const struct {
        std::string code, name, note;
    } rows[] = {
        {"1", "BREAD", "fine"},   {"2", "MI\x1bLK", ""},
        {"3", "\x01TEA", "x;y"},  {"\x1b[2J", "\xd5\xcb\xdf\xc1", "\x7f"},
        {"\xc0\x98", "\x98", ""},
    };
    for (const auto& row : rows) {
        table.Append();
        table.FieldByName("Code").SetText(row.code);
        table.FieldByName("Name").SetText(row.name);
        table.FieldByName("Count").SetAsInteger(1);
        table.FieldByName("Note").SetText(row.note);
        table.Post();
    }

    // FindBadTexts takes the page name and the open table and returns one BadText for each refused
    // field value. Its Row is the record index, so the second appended row, with key "2", comes
    // back as row 1.
    const std::vector<BadText> found = FindBadTexts("things", table);
    const struct {
        int row;
        const char* field;
        const char* line;
    } expected[] = {
        {1, "Name", "things, row Code 2: The control character ESC (0x1B) is not a valid symbol"},
        {2, "Name", "things, row Code 3: The control character 0x01 is not a valid symbol"},
        {2, "Note", "things, row Code 3: \";\" is not a valid symbol in \"Note\""},
        {3, "Code", "things, row Code \\x1B[2J: The control character ESC (0x1B)"},
        {3, "Note", "things, row Code \\x1B[2J: The control character DEL (0x7F)"},
        {4, "Code", "things, row Code \xd0\x90\\x98: The byte 0x98 is not a valid symbol in"},
        {4, "Name", "things, row Code \xd0\x90\\x98: The byte 0x98"},
    };
    // Asserted first so the loop below cannot index past the end of expected.
    ASSERT_EQ(found.size(), std::size(expected));
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].Page, "things");
        EXPECT_EQ(found[i].Row, expected[i].row);
        EXPECT_EQ(found[i].KeyField, "Code");
        EXPECT_EQ(found[i].Field, expected[i].field);
        // Only the start of each line is fixed, because its wording goes on. The key in the line
        // is escaped, so ESC shows as the four characters \x1B rather than the byte itself.
        EXPECT_THAT(found[i].Line(), ::testing::StartsWith(expected[i].line));
        // Every line also names its field in quotes, for example "Name", wherever the rest of the
        // message puts it.
        EXPECT_THAT(found[i].Line(), HasSubstr("\"" + std::string(expected[i].field) + "\""));
    }
    // The key is kept as the comparison keys rows: its text, in UTF-8.
    EXPECT_EQ(found[4].Key, "\x1b[2J");
}

// Each test gets a departments page set up for the default model, and a temporary folder to write
// that page's file into.
class BackupPageFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The page already exists here, because members are built with the fixture, before SetUp
        // runs.
        SetupPage(*page, EcrModel(Settings{}.EcrModelIndex), 2);
    }
    // The departments' file of these rows, as a backup holds it.
    std::pair<std::string, QByteArray> File(const std::string& rows) {
        // The file has a header naming the four department columns, then the rows given. Every
        // line ends ";\r\n". The same bytes are returned with the path, so the loader gets a file
        // and bytes that match.
        const std::string path = dir.filePath("departments.csv").toStdString();
        const QByteArray bytes =
            QByteArray::fromStdString("\"Row\";\"DepName\";\"VAT\";\"Price\";\r\n" + rows);
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return {path, bytes};
    }
    // Column 1 of each loaded record is DepName, following the header's order. The list it returns
    // shows which rows reached the page.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int row = 0; row < page->MemTable.RecordCount(); ++row)
            names.push_back(page->MemTable.RowValue(row, 1).AsText());
        return names;
    }

    QTemporaryDir dir;
    test::ScriptedHost host;
    // dir and host are declared above page, so they are constructed before CreatePage uses host.
    std::unique_ptr<TfrmBaseFrame> page = CreatePage(*FindPage("departments"), host);
};

// The fourth name starts with 0x01, and \x46 is written as its own escape so the hex escape stops
// before "OUR".
TEST_F(BackupPageFile, TheOtherRowsAreLoadedAndTheBadOnesReturned) {
    const auto [path, bytes] = File("\"1\";\"ONE\";\"1\";\"0.00\";\r\n"
                                    "\"2\";\"T\x1bWO\";\"1\";\"0.00\";\r\n"
                                    "\"3\";\"THREE\";\"1\";\"0.00\";\r\n"
                                    "\"4\";\"\x01\x46OUR\";\"1\";\"0.00\";\r\n");
    const LoadedPageFile loaded = LoadLeavingOutBadTexts(*page, path, bytes);
    // Rows counts every row of the file, 4, including the two left out. LeftOut lists those rows
    // in file order.
    EXPECT_EQ(loaded.Rows, 4);
    EXPECT_EQ(Names(), (std::vector<std::string>{"ONE", "THREE"}));
    ASSERT_EQ(loaded.LeftOut.size(), 2u);
    EXPECT_EQ(loaded.LeftOut[0].Key, "2");
    EXPECT_EQ(loaded.LeftOut[0].Field, "DepName");
    EXPECT_THAT(loaded.LeftOut[0].Problem, HasSubstr("ESC (0x1B)"));
    EXPECT_EQ(loaded.LeftOut[1].Key, "4");
    EXPECT_THAT(loaded.LeftOut[1].Problem, HasSubstr("0x01"));
}

TEST_F(BackupPageFile, AFileWithoutBadTextsLoadsAsThePageLoadsIt) {
    const auto [path, bytes] = File("\"1\";\"ONE\";\"1\";\"0.00\";\r\n"
                                    "\"3\";\"THREE\";\"1\";\"0.00\";\r\n");
    const LoadedPageFile loaded = LoadLeavingOutBadTexts(*page, path, bytes);
    EXPECT_EQ(loaded.Rows, 2);
    EXPECT_TRUE(loaded.LeftOut.empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"ONE", "THREE"}));
}

// Leaving out the only row does not refuse the load: Rows is still 1 and the page is simply empty.
TEST_F(BackupPageFile, EveryRowBadLeavesThePageEmpty) {
    const auto [path, bytes] = File("\"1\";\"\x1b\";\"1\";\"0.00\";\r\n");
    const LoadedPageFile loaded = LoadLeavingOutBadTexts(*page, path, bytes);
    EXPECT_EQ(loaded.Rows, 1);
    EXPECT_EQ(loaded.LeftOut.size(), 1u);
    EXPECT_TRUE(page->MemTable.IsEmpty());
}

// A row refused for anything but a text refuses the file as the page does,
// naming the file's own line, also after rows left out.
TEST_F(BackupPageFile, AnotherRefusalNamesTheFilesOwnLine) {
    const struct {
        const char* name;
        std::string rows;
        std::string message;
    } cases[] = {
        {"after a bad text",
         "\"1\";\"ONE\";\"1\";\"0.00\";\r\n\"2\";\"T\x1bWO\";\"1\";\"0.00\";\r\n"
         "\"3\";\"THREE\";\"9\";\"0.00\";\r\n",
         ", line 4: Valid VAT is"},
        {"without one", "\"1\";\"ONE\";\"1\";\"0.00\";\r\n\"3\";\"THREE\";\"9\";\"0.00\";\r\n",
         ", line 3: Valid VAT is"},
        {"a value that does not convert, beside a bad text",
         "\"2\";\"T\x1bWO\";\"1\";\"0.00\";\r\n\"x\";\"THREE\";\"1\";\"0.00\";\r\n", ", line 2: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [path, bytes] = File(c.rows);
        try {
            LoadLeavingOutBadTexts(*page, path, bytes);
            // ADD_FAILURE rather than FAIL, so the remaining cases still run after one that loads.
            ADD_FAILURE() << "loaded";
        } catch (const Error& e) {
            // The message starts with the file's path, then ", line N: ".
            EXPECT_THAT(e.what(), HasSubstr(path + c.message));
        }
    }
}

// The manifest keeps the backup's warnings, whatever their texts hold: the
// reader's comment, list and escape characters, and letters beyond ASCII.
TEST(BackupManifest, ReadsBackTheBadTextsItNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<std::string> texts{"items, row PLU 5: a; b, \"c\" \\x1B \\ \xd0\x90 # = [x]",
                                         "second"};
    BackupManifest written{"X", 1, "127.0.0.1:4999", "2026-12-13T10:00:00", {}};
    written.Pages.push_back({"items", "items.csv", 2, "00", texts});
    // The second page has an empty list, to show that an empty list reads back empty. Its checksum
    // shows the fields after the list are still read right.
    written.Pages.push_back({"departments", "departments.csv", 1, "11", {}});
    QFile file(dir.filePath(kManifestName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // ManifestText serialises the manifest; ReadManifest reads the kManifestName file back from
    // the folder.
    file.write(ManifestText(written));
    file.close();

    const BackupManifest manifest = ReadManifest(dir.path().toStdString());
    ASSERT_EQ(manifest.Pages.size(), 2u);
    EXPECT_EQ(manifest.Pages[0].BadTexts, texts);
    EXPECT_EQ(manifest.Pages[0].Rows, 2);
    EXPECT_TRUE(manifest.Pages[1].BadTexts.empty());
    EXPECT_EQ(manifest.Pages[1].Checksum, "11");
}

} // namespace
} // namespace tillora
