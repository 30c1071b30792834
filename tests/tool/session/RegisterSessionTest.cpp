// A page's commands run through its register session, against the real
// server and its simulated register: how each ended, and the register's rows
// remembered after a whole read or write that ended well, and only then.
#include "tool/session/RegisterSession.h"

#include "tests/support/KassgateProcess.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/data/TableFile.h"
#include "tool/pages/PageSetup.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tillora {
namespace {

using ::testing::HasSubstr;
using Ended = VerbResult::Ended;

class RegisterSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(state.isValid());
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
        host.Values.ServerIP = "127.0.0.1";
        host.Values.ServerPort = gate.Port();
        host.Values.EcrLogNo = 1;
    }

    std::unique_ptr<TfrmBaseFrame> Open(const char* page) {
        std::unique_ptr<TfrmBaseFrame> opened = CreatePage(PageNamed(page), host);
        SetupPage(*opened, ModelList[0], 2);
        return opened;
    }
    RegisterPlace PlaceOf(const char* page) const { return {"127.0.0.1", gate.Port(), 1, page}; }
    // The rows remembered of the page, as a table file's text; nothing when
    // none are.
    std::optional<std::string> Remembered(const char* page) {
        const std::unique_ptr<TfrmBaseFrame> into = Open(page);
        if (!LastKnownState::Recall(PlaceOf(page), into->MemTable))
            return std::nullopt;
        return TableFile::Write(into->MemTable);
    }
    // Every operation but the next, which the user cancels.
    void CancelNextOperation() {
        host.Run = [this](TEcrCommThread& operation) {
            host.Run = nullptr;
            operation.Cancel();
        };
    }

    QTemporaryDir state;
    test::KassgateProcess gate;
    test::ScriptedHost host;
};

TEST_F(RegisterSessionTest, AWholeReadOrWriteThatEndsWellIsRememberedAndNothingElseIs) {
    const std::unique_ptr<TfrmBaseFrame> items = Open("items");
    RegisterSession session(*items, PlaceOf("items"));

    const VerbResult read = session.Run(ActionRole::ReadAll, "read");
    EXPECT_EQ(read.How, Ended::Done);
    EXPECT_TRUE(read.Remembered);
    ASSERT_GT(items->MemTable.RecordCount(), 0);
    EXPECT_EQ(Remembered("items"), TableFile::Write(items->MemTable));

    // A changed row written alone is the page's, not a whole table of the register's.
    items->MemTable.First();
    items->MemTable.Edit();
    items->MemTable.FieldByName("Name").SetText("Session test");
    items->MemTable.Post();
    items->SelectEveryRow();
    items->Selection().resize(1);
    const VerbResult selected = session.Run(ActionRole::WriteSelected, "write selected rows");
    EXPECT_EQ(selected.How, Ended::Done);
    EXPECT_FALSE(selected.Remembered);
    EXPECT_THAT(*Remembered("items"), ::testing::Not(HasSubstr("Session test")));

    const VerbResult written = session.Run(ActionRole::WriteAll, "write");
    EXPECT_EQ(written.How, Ended::Done);
    EXPECT_TRUE(written.Remembered);
    EXPECT_THAT(*Remembered("items"), HasSubstr("Session test"));

    // A page of one row of settings keeps no register rows.
    const std::unique_ptr<TfrmBaseFrame> configuration = Open("configuration");
    const VerbResult settings =
        RegisterSession(*configuration, PlaceOf("configuration")).Run(ActionRole::ReadAll, "read");
    EXPECT_EQ(settings.How, Ended::Done);
    EXPECT_FALSE(settings.Remembered);
    EXPECT_EQ(Remembered("configuration"), std::nullopt);
}

TEST_F(RegisterSessionTest, ARefusedOrCancelledCommandIsNeitherDoneNorRemembered) {
    const std::unique_ptr<TfrmBaseFrame> departments = Open("departments");
    RegisterSession session(*departments, PlaceOf("departments"));
    ASSERT_EQ(session.Run(ActionRole::ReadAll, "read").How, Ended::Done);
    const std::optional<std::string> before = Remembered("departments");
    ASSERT_TRUE(before.has_value());
    departments->MemTable.First();
    departments->MemTable.Edit();
    departments->MemTable.FieldByName("DepName").SetText("Not sent");
    departments->MemTable.Post();

    struct Case {
        const char* Name;
        ActionRole Role;
        bool Refuse; // answer No to the question; otherwise cancel the operation
        Ended How;
    };
    for (const Case& c :
         {Case{"a read refused", ActionRole::ReadAll, true, Ended::Refused},
          Case{"a write refused", ActionRole::WriteAll, true, Ended::Refused},
          Case{"a read cancelled", ActionRole::ReadAll, false, Ended::Cancelled},
          Case{"a write cancelled", ActionRole::WriteAll, false, Ended::Cancelled}}) {
        SCOPED_TRACE(c.Name);
        if (c.Refuse)
            host.Answers = {false};
        else
            CancelNextOperation();
        const VerbResult result = session.Run(c.Role, "run");
        EXPECT_EQ(result.How, c.How);
        EXPECT_FALSE(result.Done());
        EXPECT_FALSE(result.Remembered);
        EXPECT_EQ(Remembered("departments"), before);
        // The page kept what it held.
        EXPECT_EQ(
            departments->MemTable.RowValue(0, departments->MemTable.FindField("DepName")).AsText(),
            "Not sent");
    }
    // The next command asked and run ends well again.
    EXPECT_EQ(session.Run(ActionRole::WriteAll, "write").How, Ended::Done);
    EXPECT_THAT(*Remembered("departments"), HasSubstr("Not sent"));
}

// The front end's questions are asked instead of the page's host, for the
// length of the command only.
TEST_F(RegisterSessionTest, TheQuestionsOfTheSessionAreAskedInsteadOfTheHosts) {
    struct Recorded final : Questions {
        bool Confirm(const std::string& question, bool /*defaultNo*/) override {
            Asked.push_back(question);
            return Answer;
        }
        std::vector<std::string> Asked;
        bool Answer = false;
    } questions;
    const std::unique_ptr<TfrmBaseFrame> departments = Open("departments");
    RegisterSession session(*departments, PlaceOf("departments"), &questions);
    ASSERT_EQ(session.Run(ActionRole::ReadAll, "read").How,
              Ended::Done); // nothing to lose: no question

    EXPECT_EQ(session.Run(ActionRole::WriteAll, "write").How, Ended::Refused);
    questions.Answer = true;
    EXPECT_EQ(session.Run(ActionRole::WriteAll, "write").How, Ended::Done);
    ASSERT_EQ(questions.Asked.size(), 2U);
    EXPECT_THAT(questions.Asked[0], HasSubstr("ECR"));
    EXPECT_TRUE(host.Questions.empty());

    // Outside the session the page asks its host again.
    host.Answers = {false};
    EXPECT_EQ(RegisterSession(*departments, PlaceOf("departments"))
                  .Run(ActionRole::WriteAll, "write")
                  .How,
              Ended::Refused);
    EXPECT_EQ(host.Questions.size(), 1U);
    EXPECT_EQ(questions.Asked.size(), 2U);
}

TEST_F(RegisterSessionTest, ACommandThePageLacksIsRefusedByName) {
    const std::unique_ptr<TfrmBaseFrame> configuration = Open("configuration");
    RegisterSession session(*configuration, PlaceOf("configuration"));
    EXPECT_THAT(
        [&] { session.Run(ActionRole::DeleteSelected, "delete selected rows"); },
        ::testing::ThrowsMessage<Error>("The page \"configuration\" cannot delete selected rows."));
}

} // namespace
} // namespace tillora
