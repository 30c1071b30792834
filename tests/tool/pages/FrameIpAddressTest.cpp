// The IP configuration page without the ECR: its five masked texts,
// the row it writes after its warning and the row it reads back.
#include "tool/pages/FrameIPAddress.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/operations/TableOperations.h"
#include "tool/pages/PageSetup.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

namespace tillora {
namespace {

using test::ScriptedHost;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Addresses = std::array<std::string, TfrmFrameIpAddress::kAddressCount>;

// Collects the five address texts by index, in the same order as kAddressFields.
Addresses AddressesOf(const TfrmFrameIpAddress& page) {
    Addresses addresses;
    for (std::size_t i = 0; i < addresses.size(); ++i)
        addresses[i] = page.Address(i);
    return addresses;
}

class FrameIpAddressTest : public ::testing::Test {
protected:
    // Every test in this fixture starts from a page already set up for the first model in
    // ModelList.
    void SetUp() override { SetupPage(page, ModelList[0], 2); }

    // Stands in for the operation: records what it was handed and leaves
    // `answer` in Rows for a read.
    void Answer(std::vector<std::string> answer) {
        // The operation's kind is told from its dynamic type. Every operation must target table
        // 14. What the page sent is copied before a read's Rows are replaced by the scripted
        // answer. OnDone then lets the page handle the result as it would after a real exchange.
        host.Run = [this, answer](TEcrCommThread& operation) {
            Kinds.push_back(dynamic_cast<TWriteAllRecInTable*>(&operation)  ? "write"
                            : dynamic_cast<TReadAllRecInTable*>(&operation) ? "read"
                                                                            : "other");
            EXPECT_EQ(operation.TableNumber, 14);
            Sent = *operation.Rows;
            if (Kinds.back() == "read")
                *operation.Rows = answer;
            operation.OnDone();
        };
    }

    ScriptedHost host;
    TfrmFrameIpAddress page{host, PageNamed("ip")};
    std::vector<std::string> Kinds;
    std::vector<std::string> Sent;
};

TEST_F(FrameIpAddressTest, AFreshPage) {
    EXPECT_EQ(std::string(PageNamed("ip").Title), "IP configuration");
    EXPECT_EQ(page.Title(), "IP configuration");
    EXPECT_EQ(page.TableNumber(), 14);
    EXPECT_EQ(page.Layout(), PageLayout::Form);
    EXPECT_TRUE(page.HasTableFile()); // one row: the five addresses
    // The initial text is 15 characters: four groups of three, each "0" followed by two blanks,
    // joined by three dots.
    const std::string initial = "0  .0  .0  .0  ";
    EXPECT_EQ(initial.size(), TfrmFrameIpAddress::kMaskLength);
    EXPECT_EQ(AddressesOf(page), (Addresses{initial, initial, initial, initial, initial}));

    std::vector<std::string> captions;
    for (const auto& field : TfrmFrameIpAddress::kAddressFields)
        captions.emplace_back(field.Caption);
    EXPECT_THAT(captions, ElementsAre("IPAddress:", "Subnet mask:", "Default Gateway:",
                                      "Preferred DNS:", "Alternative DNS:"));
    const PageAction* read = page.FindAction(ActionRole::ReadAll);
    const PageAction* write = page.FindAction(ActionRole::WriteAll);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(read->Name, "acReadIP");
    EXPECT_EQ(read->Caption, "Read IP settings");
    EXPECT_EQ(read->Hint, "Read IP settings");
    EXPECT_EQ(write->Name, "acWriteIP");
    EXPECT_EQ(write->Caption, "Write of IP settings in ECR");
    EXPECT_EQ(write->Hint, "Write of IP settings in ECR");
    EXPECT_TRUE(write->SeparatorBefore);

    ScriptedHost other;
    EXPECT_NE(dynamic_cast<TfrmFrameIpAddress*>(CreatePage(*FindPage("ip"), other).get()), nullptr);
}

// No answer is scripted, yet the write goes ahead, so the host takes the warning as a yes. The
// warning comes before the caption and the operation.
TEST_F(FrameIpAddressTest, WritingTheInitialValuesAfterTheWarning) {
    Answer({});
    page.acWriteIPExecute();
    EXPECT_THAT(host.Questions,
                ElementsAre("After changing the settings cash register will have to reboot\r\n"
                            "and change the IP address to connect to the cash register of "
                            "Tillora! +\r\nAre you sure ?"));
    EXPECT_THAT(host.Captions, ElementsAre("Write of IP settings in ECR"));
    EXPECT_THAT(Kinds, ElementsAre("write"));
    // The single row written is row number 1 followed by the five masked texts, each ending in
    // ";".
    std::string text = "1;";
    for (int i = 0; i < 5; ++i)
        text += "0  .0  .0  .0  ;";
    EXPECT_THAT(Sent, ElementsAre(text));
    EXPECT_EQ(page.Rows, nullptr);
}

TEST_F(FrameIpAddressTest, NoToTheWarningSendsNothing) {
    page.SetAddress(0, "10.0.0.1");
    host.Answers = {false};
    Answer({});
    page.acWriteIPExecute();
    EXPECT_EQ(host.Questions.size(), 1u);
    EXPECT_THAT(host.Captions, IsEmpty());
    EXPECT_THAT(Kinds, IsEmpty());
    EXPECT_EQ(page.Address(0), "010.000.000.001");
}

// A read asks no question. The fields receive row 1's five texts exactly as they arrive, and "D"
// ends the answer.
TEST_F(FrameIpAddressTest, AReadFillsTheFieldsExactly) {
    Answer({"1;192.168.001.010;255.255.255.000;192.168.001.001;000.000.000.000;000.000.000.000;",
            "D"});
    page.acReadIPExecute();
    EXPECT_THAT(host.Questions, IsEmpty());
    EXPECT_THAT(host.Captions, ElementsAre("Read IP settings")); // no logical number
    EXPECT_EQ(AddressesOf(page), (Addresses{"192.168.001.010", "255.255.255.000", "192.168.001.001",
                                            "000.000.000.000", "000.000.000.000"}));
    EXPECT_EQ(page.MemTable.RecordCount(), 1);
    EXPECT_EQ(page.Rows, nullptr);
}

// An answer holding only "D", or nothing at all, has no row 1. The read throws, and the fields
// keep what they held before.
TEST_F(FrameIpAddressTest, AReadWithoutARowKeepsTheFields) {
    page.SetAddress(2, "10.0.0.254");
    const Addresses before = AddressesOf(page);
    for (const std::vector<std::string>& answer :
         {std::vector<std::string>{"D"}, std::vector<std::string>{}}) {
        Answer(answer);
        try {
            page.acReadIPExecute();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr("no row 1 of table 14"));
        }
        EXPECT_EQ(AddressesOf(page), before);
    }
}

// ShowIpSettings masks each text; the empty preferred DNS becomes the all-blank mask. After the
// write, the fields hold exactly the texts that were sent.
TEST_F(FrameIpAddressTest, AWriteKeepsTheTextsItSent) {
    page.ShowIpSettings("10.0.0.7", "255.255.255.0", "10.0.0.1", "", "8.8.8.8");
    Answer({});
    page.acWriteIPExecute();
    EXPECT_THAT(Sent, ElementsAre("1;010.000.000.007;255.255.255.000;010.000.000.001;"
                                  "   .   .   .   ;008.008.008.008;"));
    EXPECT_EQ(AddressesOf(page), (Addresses{"010.000.000.007", "255.255.255.000", "010.000.000.001",
                                            "   .   .   .   ", "008.008.008.008"}));
}

// The page's table file is one row; the five-line text older backups kept
// loads too, each line checked.
TEST_F(FrameIpAddressTest, LoadsItsTableFileAndTheOlderAddressLines) {
    QTemporaryDir dir;
    // Writes the bytes into a file in the temporary folder and returns its path for LoadInputFile.
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return dir.filePath(name).toStdString();
    };
    struct Case {
        const char* Name;
        QByteArray Text;
        const char* Error; // empty: loads
    } cases[] = {
        {"lines.txt",
         "010.000.000.007\r\n255.255.255.000\r\n010.000.000.001\r\n   .   .   .   \r\n"
         "008.008.008.008\r\n",
         ""},
        {"table.csv",
         "Row;IPAddress;SubnetMask;Gateway;DNS;SecDNS\r\n1;10.0.0.7;255.255.255.0;10.0.0.1;;"
         "8.8.8.8\r\n",
         ""},
        {"short.txt", "010.000.000.007\r\n255.255.255.000\r\n", "does not hold five"},
        {"high.txt", "10.0.0.7\n255.255.255.0\n10.0.300.1\n\n\n", "above 255"},
        {"two.csv",
         "Row;IPAddress;SubnetMask;Gateway;DNS;SecDNS\r\n1;1.1.1.1;;;;\r\n2;2.2.2.2;;;;\r\n",
         "two.csv"},
    };
    // Each case starts from a cleared table. Both accepted forms (five plain lines, or a header
    // plus one row) load the same five masked addresses. A refused load names the file and still
    // leaves one row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = write(c.Name, c.Text);
        page.ClearTable();
        if (*c.Error != '\0') {
            try {
                page.LoadInputFile(path);
                ADD_FAILURE() << "loaded";
            } catch (const Error& e) {
                EXPECT_THAT(e.what(), HasSubstr(c.Error));
                EXPECT_THAT(e.what(), HasSubstr(c.Name)); // names the file
            }
            EXPECT_EQ(page.MemTable.RecordCount(), 1);
            continue;
        }
        page.LoadInputFile(path);
        EXPECT_EQ(AddressesOf(page),
                  (Addresses{"010.000.000.007", "255.255.255.000", "010.000.000.001",
                             "   .   .   .   ", "008.008.008.008"}));
    }
}

// The range check runs before the warning. A group above 255 throws an error that starts with its
// field's caption, with no question asked and no operation run. Each case uses its own page and
// host.
TEST_F(FrameIpAddressTest, AGroupAbove255IsRefusedBeforeTheWarning) {
    struct Case {
        std::size_t Field;
        std::string Text;
        const char* Named;
    };
    const Case cases[] = {
        {0, "192.168.1.256", "IPAddress:"},
        {1, "256.0.0.0", "Subnet mask:"},
        {2, "999.999.999.999", "Default Gateway:"},
        {4, "1.1.1.300", "Alternative DNS:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        ScriptedHost fresh;
        TfrmFrameIpAddress page(fresh, PageNamed("ip"));
        page.SetAddress(c.Field, c.Text);
        bool ran = false;
        fresh.Run = [&](TEcrCommThread&) { ran = true; };
        try {
            page.acWriteIPExecute();
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), ::testing::StartsWith(c.Named));
            EXPECT_THAT(e.what(), HasSubstr("above 255"));
        }
        EXPECT_THAT(fresh.Questions, IsEmpty());
        EXPECT_FALSE(ran);
    }
    // 255 in every group passes.
    page.SetAddress(0, "255.255.255.255");
    Answer({});
    EXPECT_NO_THROW(page.acWriteIPExecute());
}

// Every result is 15 characters. Digit groups are zero-filled to three ("10" becomes "010") and
// cut after three ("1234" becomes "123"). Missing or empty groups become blanks, a fifth group is
// dropped, letters leave blanks, and a blank-padded group such as " 1" becomes " 1 ".
TEST(FrameIpAddressMaskTest, TextsFittedIntoTheMask) {
    const struct {
        std::string Text;
        std::string Masked;
    } cases[] = {
        {"192.168.001.010", "192.168.001.010"}, {"10.0.0.1", "010.000.000.001"},
        {"0  .0  .0  .0  ", "0  .0  .0  .0  "}, {"1.22.333.4", "001.022.333.004"},
        {"10..0.1", "010.   .000.001"},         {"", "   .   .   .   "},
        {"1.2.3", "001.002.003.   "},           {"1.2.3.4.5", "001.002.003.004"},
        {" 1.2 .  .x", " 1 .2  .   .   "},      {"abcdefghijklmno", "   .   .   .   "},
        {"1234.1.1.1", "123.001.001.001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.Text + "'");
        const std::string masked = TfrmFrameIpAddress::FitToMask(c.Text);
        EXPECT_EQ(masked.size(), TfrmFrameIpAddress::kMaskLength);
        EXPECT_EQ(masked, c.Masked);
    }
}

} // namespace
} // namespace tillora
