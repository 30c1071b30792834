// The one rule for texts sent to the register, on every page with a text
// field: ";", control characters and what Windows-1251 cannot hold are
// refused before anything is sent, whether typed or loaded from a file (which
// names its line); the register's own texts read back are taken as they are.
#include "common/Cp1251.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/data/TableFile.h"
#include "tool/pages/BaseFrame.h"
#include "tool/pages/PageSetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tillora {
namespace {

using test::ScriptedHost;
using ::testing::AllOf;
using ::testing::HasSubstr;

std::unique_ptr<TfrmBaseFrame> Page(ScriptedHost& host, std::string_view shortName) {
    std::unique_ptr<TfrmBaseFrame> page = CreatePage(*FindPage(shortName), host);
    SetupPage(*page, ModelList[0], 2);
    return page;
}

// A row each page takes, by field name; fields not named stay empty.
const std::map<std::string, std::map<std::string, std::string>> kGoodRows = {
    {"operators", {{"Number", "1"}, {"Name", "Anna"}, {"Password", "1234"}}},
    {"departments", {{"Row", "1"}, {"DepName", "Bread"}, {"VAT", "2"}, {"Price", "1.50"}}},
    {"stock-groups", {{"Row", "1"}, {"StGrpName", "Dairy"}}},
    {"payments", {{"Line", "2"}, {"Text", "Card"}}},
    {"cliche", {{"Line", "1"}, {"Text", "SHOP"}}},
    {"footer", {{"Line", "1"}, {"Text", "THANK YOU"}}},
    {"items",
     {{"PLU", "1"},
      {"Name", "Milk"},
      {"VAT", "1"},
      {"Prc", "1.00"},
      {"PrcType", "0"},
      {"Stn", "1"},
      {"Grp", "1"},
      {"Bar", "123"}}},
};

// A value as a table file holds it: quoted, with its "%" sequences.
std::string FileValue(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += "\"\"";
        else if (c == '\r')
            out += "%c";
        else if (c == '\n')
            out += "%n";
        else if (c == '\0')
            out += "%0";
        else
            out += c;
    }
    return out + "\"";
}

// A file of the page's columns with one row: the good row with `field` set
// to `value`.
std::string FileWith(const TfrmBaseFrame& page, const std::string& shortName,
                     const std::string& field, const std::string& value) {
    std::string header, line;
    for (const FieldDef& def : page.MemTable.FieldDefs()) {
        header += FileValue(def.Name) + ";";
        const auto& good = kGoodRows.at(shortName);
        const auto it = good.find(def.Name);
        if (def.Name == field)
            line += FileValue(value);
        else if (it != good.end())
            line += FileValue(it->second);
        line += ";";
    }
    return header + "\r\n" + line + "\r\n";
}

// Appends the good row with `field` set to `value`, as typed; returns the
// refusal, or "" when it was posted.
std::string Typed(TfrmBaseFrame& page, const std::string& shortName, const std::string& field,
                  const std::string& value) {
    MemTable& table = page.MemTable;
    table.EmptyTable();
    table.Append();
    try {
        for (const auto& [name, text] : kGoodRows.at(shortName))
            table.FieldByName(name).SetText(text);
        table.FieldByName(field).SetText(value);
        table.Post();
        return "";
    } catch (const Error& e) {
        table.Cancel();
        return e.what();
    }
}

// The refusal of loading `text` into the page, with its line; "" when taken.
std::string Loaded(TfrmBaseFrame& page, const std::string& text) {
    try {
        TableFile::Read(page.MemTable, text);
        return "";
    } catch (const ERowRefused& e) {
        return "line " + std::to_string(e.Line()) + ": " + e.what();
    }
}

// Where a page refuses a text with a message of its own, which comes before
// the common one: a price kept as text is no number to it, a password takes
// digits only, and the items page names a ";" in a name or a barcode itself.
std::optional<::testing::Matcher<std::string>>
PagesOwnMessage(const std::string& page, const std::string& field, const std::string& character) {
    if (field == "Price")
        return HasSubstr("Incorrect sum!");
    if (field == "Prc") // "'A;B' is not a valid floating point value"
        return HasSubstr("'A");
    if (field == "Password")
        return HasSubstr("Valid characters for password are from 0 to 9!");
    if (page == "items" && character == ";" && field == "Name")
        return HasSubstr("\";\" is not a valid symbol in item name!");
    if (page == "items" && character == ";" && field == "Bar")
        return HasSubstr("\";\" is not a valid symbol in item barcode!");
    return std::nullopt;
}

TEST(RegisterTextTest, EveryTextFieldOfEveryPageRefusesWhatWouldNotReachTheRegisterWhole) {
    const struct {
        std::string Character;
        std::string Named; // how the message names it
    } characters[] = {
        {";", "\";\""},       {"\r", "CR (0x0D)"},    {"\n", "LF (0x0A)"},
        {"\t", "TAB (0x09)"}, {"\x1b", "ESC (0x1B)"}, {std::string(1, '\0'), "NUL (0x00)"},
        {"\x07", "0x07"},     {"\x7f", "DEL (0x7F)"}, {"\x98", "0x98"},
    };
    ScriptedHost host;
    for (const auto& [shortName, good] : kGoodRows) {
        int textFields = 0;
        const std::unique_ptr<TfrmBaseFrame> page = Page(host, shortName);
        ASSERT_EQ(Loaded(*page, FileWith(*page, shortName, "", "")), "") << shortName;
        ASSERT_EQ(page->MemTable.RecordCount(), 1) << shortName;
        for (const FieldDef& def : page->MemTable.FieldDefs()) {
            if (def.Type != FieldType::String || !good.contains(def.Name))
                continue;
            for (const auto& c : characters) {
                SCOPED_TRACE(shortName + "." + def.Name + " with " + c.Named);
                const std::string value = "A" + c.Character + "B";
                const ::testing::Matcher<std::string> names =
                    PagesOwnMessage(shortName, def.Name, c.Character)
                        .value_or(AllOf(HasSubstr("\"" + page->FieldTitle(def.Name) + "\""),
                                        HasSubstr(c.Named)));
                EXPECT_THAT(Typed(*page, shortName, def.Name, value), names);
                const std::string refused =
                    Loaded(*page, FileWith(*page, shortName, def.Name, value));
                EXPECT_THAT(refused, AllOf(HasSubstr("line 2: "), names));
                EXPECT_EQ(page->MemTable.RecordCount(), 0);
            }
            ++textFields;
        }
        EXPECT_GT(textFields, 0) << shortName << " has no text field in its good row";
    }
}

TEST(RegisterTextTest, AFileSavedAsUtf8IsTakenIntoTheRegistersCodePage) {
    ScriptedHost host;
    const std::unique_ptr<TfrmBaseFrame> page = Page(host, "departments");
    const auto file = [&](const std::string& name) {
        return FileWith(*page, "departments", "DepName", name);
    };
    // Cyrillic saved as UTF-8, with and without a byte-order mark.
    for (const std::string& bom : {std::string(), std::string("\xEF\xBB\xBF")}) {
        ASSERT_EQ(Loaded(*page, bom + file("Хляб")), "");
        EXPECT_EQ(page->MemTable.RowValue(0, 1).AsText(), cp1251::FromUtf8("Хляб").value());
        EXPECT_EQ(page->MemTable.RowValue(0, 0).AsInteger(), 1); // the BOM is no part of a name
    }
    // A character Windows-1251 has not is named with its field and line.
    EXPECT_EQ(Loaded(*page, file("中文")), "line 2: \"中\" is not a valid symbol in \"DepName\": "
                                           "Windows-1251, the ECR's code page, cannot hold it.");
    // A Windows-1251 file stays as it is.
    const std::string cp1251Name = cp1251::FromUtf8("Хляб").value();
    ASSERT_EQ(Loaded(*page, file(cp1251Name)), "");
    EXPECT_EQ(page->MemTable.RowValue(0, 1).AsText(), cp1251Name);
}

TEST(RegisterTextTest, TheRegistersOwnTextsAreReadAsTheyAre) {
    ScriptedHost host;
    const std::unique_ptr<TfrmBaseFrame> page = Page(host, "cliche");
    host.Run = [](TEcrCommThread& operation) {
        *operation.Rows = {"1;\x1b!SHOP;", "2;TAB\there;", "D"};
        operation.OnDone();
    };
    page->FindAction(ActionRole::ReadAll)->Handler();
    ASSERT_EQ(page->MemTable.RecordCount(), 2);
    EXPECT_EQ(page->MemTable.RowValue(0, 1).AsText(), "\x1b!SHOP");
    // Changing such a row on the page is a change of the user's: refused.
    page->MemTable.First();
    page->MemTable.Edit();
    page->MemTable.FieldByName("Line").SetAsInteger(3);
    EXPECT_THROW(page->MemTable.Post(), Error);
}

} // namespace
} // namespace tillora
