/*
 * These tests cover the plain functions behind the shell's dialogs and texts without showing any
 * window. They check how the logical number and the port are parsed, and how the connection edits
 * mask and accept a stored password. They check the confirmation before a model change, where the
 * message box is an injected function mocked here, and the status line, caption and empty-table
 * question texts.
 */
#include "tool/data/Error.h"
#include "tool/shell/ChooseEcrModel.h"
#include "tool/shell/EcrLogNoInput.h"
#include "tool/shell/MainTexts.h"
#include "tool/shell/ServerCfg.h"
#include "tool/shell/Settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

using namespace tillora;

namespace {

// Surrounding spaces and one plus sign are accepted; 4294967297 is 2^32 + 1.
TEST(EcrLogNoInput, AcceptsOneToNinetyNine) {
    struct Case {
        const char* text;
        std::optional<int> number; // nothing: refused
    } cases[] = {
        {"1", 1},
        {"99", 99},
        {" 42 ", 42},
        {"+7", 7},
        {"0", std::nullopt},
        {"100", std::nullopt},
        {"-5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"5x", std::nullopt},
        {"1.5", std::nullopt},
        {"+-5", std::nullopt},
        {"4294967297", std::nullopt}, // would wrap to 1 in 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.number) {
            EXPECT_EQ(ParseEcrLogNo(c.text), *c.number);
            continue;
        }
        // Every refused text must throw Error with the same message; a return counts as a failure.
        try {
            ParseEcrLogNo(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(),
                         "Error ECR locgical number !\r\nValid number is between 1 and 99.");
        }
    }
}

// Text that is not a whole number in 0..65535 becomes 4999; 0 itself is kept.
TEST(ServerCfg, PortText) {
    struct Case {
        const char* text;
        std::uint16_t port;
    } cases[] = {
        {"4000", 4000},  {"0", 0},        {"65535", 65535},     {" 80 ", 80},
        {"65536", 4999}, {"70000", 4999}, {"-1", 4999},         {"abc", 4999},
        {"", 4999},      {"12ab", 4999},  {"4294971296", 4999}, // 2^32 + 1000
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParsePortText(c.text), c.port) << c.text;
}

// A stored password shows as eight asterisks whatever its length, and an empty one as empty; the
// port is shown as text.
TEST(ServerCfg, StoredPasswordIsNeverShown) {
    EXPECT_EQ(InitialConnectionEdits("10.1.1.1", 5000, "secret").Password, "********");
    EXPECT_EQ(InitialConnectionEdits("10.1.1.1", 5000, "").Password, "");
    const ConnectionEdits edits = InitialConnectionEdits("10.1.1.1", 5000, "secret");
    EXPECT_EQ(edits.IP, "10.1.1.1");
    EXPECT_EQ(edits.Port, "5000");
}

// AcceptConnectionEdits writes through ip, port and password. When passwordChanged is false, the
// stored password stays even if the edit holds the mask.
TEST(ServerCfg, AcceptedEdits) {
    struct Case {
        const char* name;
        ConnectionEdits edits;
        bool passwordChanged;
        std::uint16_t port;
        const char* password;
    } cases[] = {
        {"untouched mask keeps the password",
         {"10.0.0.2", "5000", "********"},
         false,
         5000,
         "secret"},
        {"emptied edit clears it", {"10.0.0.2", "5000", ""}, true, 5000, ""},
        {"typed password replaces it", {"10.0.0.2", "5000", "new"}, true, 5000, "new"},
        {"bad port becomes 4999", {"10.0.0.2", "port", "********"}, false, 4999, "secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ip = "127.0.0.1";
        std::uint16_t port = 1;
        std::string password = "secret";
        AcceptConnectionEdits(c.edits, c.passwordChanged, ip, port, password);
        EXPECT_EQ(ip, "10.0.0.2");
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(password, c.password);
    }
}

TEST(ChooseEcrModel, OkButton) {
    ::testing::MockFunction<int(const MsgBoxRequest&)> ask;
    // The current model: closed without a question.
    EXPECT_CALL(ask, Call).Times(0);
    // For (2, 1) and (1, -1) ask must not be called, and the dialog closes as cancelled.
    EXPECT_EQ(ModelDialogOk(2, 1, ask.AsStdFunction()), ModelDialogStep::CloseWithCancel);
    EXPECT_EQ(ModelDialogOk(1, -1, ask.AsStdFunction()), ModelDialogStep::CloseWithCancel);
    ::testing::Mock::VerifyAndClearExpectations(&ask);

    MsgBoxRequest asked;
    // With (1, 1) ask is called: the first call records the request and answers Yes, which closes
    // with OK; the second answers No, which keeps the dialog open.
    EXPECT_CALL(ask, Call)
        .WillOnce([&](const MsgBoxRequest& r) {
            asked = r;
            return kIdYes;
        })
        .WillOnce(::testing::Return(kIdNo));
    EXPECT_EQ(ModelDialogOk(1, 1, ask.AsStdFunction()), ModelDialogStep::CloseWithOk);
    EXPECT_EQ(ModelDialogOk(1, 1, ask.AsStdFunction()), ModelDialogStep::StayOpen);
    EXPECT_EQ(asked.Text, "Are you sure you want to change ECR model ?");
    EXPECT_EQ(asked.Kind, mkQuestion);
    EXPECT_EQ(asked.Buttons, kMbYesNo);
    EXPECT_EQ(asked.Caption, ""); // the application title
}

TEST(MainTexts, StatusLineCaptionAndQuestion) {
    // A default Settings gives logical number 1, the loopback address and port 4999; the fields
    // are separated by four spaces.
    Settings s;
    EXPECT_EQ(StatusLine(s), "ECR Log. No: 1    ECR Server IP: 127.0.0.1    ECR Server Port: 4999");
    s.EcrLogNo = 99;
    s.ServerIP = "192.168.100.200";
    s.ServerPort = 65535;
    EXPECT_EQ(StatusLine(s),
              "ECR Log. No: 99    ECR Server IP: 192.168.100.200    ECR Server Port: 65535");
    EXPECT_EQ(WindowCaption("Tillora (Zerer eza Zidedurudez) v1.0.0", "RT-48 PLUS"),
              "Tillora (Zerer eza Zidedurudez) v1.0.0  -  RT-48 PLUS");
    EXPECT_EQ(EmptyTableQuestion("Stock groups"), "Empty Stock groups table ?");
    // The title is inserted as it stands, percent sign included.
    EXPECT_EQ(EmptyTableQuestion("100% items"), "Empty 100% items table ?");
}

} // namespace
