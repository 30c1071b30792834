// The window's commands on a whole register, against the real server with its
// simulated register: what they tell the user, and that a cancel in the
// middle is not taken for a finished backup or restore.
#include "tool/backup/RegisterTasks.h"

#include "sim/PtySimulator.h"
#include "tests/support/KassgateProcess.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/pages/PageSetup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

namespace tillora {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class RegisterTasksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        host.Values.ServerIP = "127.0.0.1";
        host.Values.ServerPort = gate.Port();
        host.Values.EcrLogNo = 1;
    }

    // Runs every operation but the n-th (counted from 1), which the user cancels.
    void CancelOperation(int n) {
        host.Run = [this, n](TEcrCommThread& operation) {
            if (++runs == n) {
                operation.Cancel();
                return;
            }
            operation.SetHost(DirectHost());
            RunToEnd(operation);
        };
    }

    bool HasManifest() const { return QFile::exists(QDir(Q(folder)).filePath(kManifestName)); }
    static QString Q(const std::string& text) { return QString::fromStdString(text); }

    test::KassgateProcess gate;
    test::ScriptedHost host;
    QTemporaryDir dir;
    const std::string folder = dir.filePath("shop").toStdString();
    const TEcrModel& model = EcrModel(Settings{}.EcrModelIndex);
    int runs = 0;
};

TEST_F(RegisterTasksTest, ACancelledBackupLeavesNoManifestBehind) {
    BackUpRegister(host, model, 2, folder);
    ASSERT_TRUE(HasManifest());
    EXPECT_THAT(host.Questions.back(), StartsWith("The backup of ECR 1 is in"));
    EXPECT_THAT(host.Questions.back(), HasSubstr("items: 327 rows"));

    // A second backup into the folder asks first, and is cancelled on its third page.
    CancelOperation(3);
    BackUpRegister(host, model, 2, folder);
    ASSERT_EQ(host.Questions.size(), 3u);
    EXPECT_THAT(host.Questions[1], HasSubstr("already holds a backup"));
    EXPECT_THAT(host.Questions[2], StartsWith("Cancelled while reading "));
    EXPECT_THAT(host.Questions[2], HasSubstr("The folder holds no complete backup."));
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(HasManifest());
}

TEST_F(RegisterTasksTest, ACancelledRestoreSaysWhatWasWrittenWhole) {
    BackUpRegister(host, model, 2, folder);
    ASSERT_TRUE(HasManifest());
    CancelOperation(2);
    RestoreRegister(host, model, 2, folder);
    // The one question of the restore, then where it stopped.
    EXPECT_THAT(host.Questions.end()[-2], StartsWith("Restore "));
    EXPECT_THAT(host.Questions.back(), StartsWith("Cancelled while writing Stock groups; "
                                                  "written whole before it: Departments."));
    EXPECT_EQ(runs, 2);

    runs = 0;
    host.Run = nullptr;
    RestoreRegister(host, model, 2, folder);
    EXPECT_THAT(host.Questions.back(), StartsWith("ECR 1 has been restored from"));
}

// A register that holds a text it cannot be sent back: the backup warns, and
// the restore asks naming how many rows it leaves out, then says which.
TEST_F(RegisterTasksTest, ARowWithABadTextIsNamedAtBackupAndLeftOutAtRestore) {
    ecrsim::Options options;
    options.items = 4;
    ecrsim::PtySimulator ecr{options};
    ecr.Register().Device().Tables().Put(0, 3, {"MI\x1bLK", "1", "", "1.00", "0", "1", "1", ""});
    test::KassgateProcess serial({"--serial", QString::fromStdString(ecr.Start())});
    host.Values.ServerPort = serial.Port();

    BackUpRegister(host, model, 2, folder);
    ASSERT_TRUE(HasManifest());
    EXPECT_THAT(host.Questions.back(),
                HasSubstr("Warning: items, row PLU 3: The control character ESC (0x1B)"));

    RestoreRegister(host, model, 2, folder);
    EXPECT_THAT(host.Questions.end()[-2],
                HasSubstr("1 rows are left out: a text of theirs cannot be sent to the ECR."));
    EXPECT_THAT(host.Questions.back(),
                StartsWith("ECR 1 has been restored from \"" + folder +
                           "\" but for the rows left out:\r\nLeft out: items, row PLU 3: "));
    EXPECT_THAT(host.Questions.back(), HasSubstr("Items: written"));
}

TEST_F(RegisterTasksTest, CompareMarksTheRowsAWriteWouldChange) {
    const PageInfo& info = *FindPage("items");
    const auto page = CreatePage(info, host);
    SetupPage(*page, model, 2);
    page->FindAction(ActionRole::ReadAll)->Handler();
    MemTable& table = page->MemTable;
    ASSERT_EQ(table.RecordCount(), 327);

    // Unchanged, nothing is marked.
    EXPECT_TRUE(CompareWithRegister(host, model, 2, info, *page).empty());
    EXPECT_EQ(host.Questions.back(), "Items holds the same rows as ECR 1.");

    ASSERT_TRUE(table.Locate("PLU", Value(std::int64_t{1})));
    table.Edit();
    table.FieldByName("Name").SetText("CHANGED");
    table.Post();
    ASSERT_TRUE(table.Locate("PLU", Value(std::int64_t{2})));
    table.Delete();
    table.Append();
    table.FieldByName("PLU").SetAsInteger(99999);
    table.FieldByName("Name").SetText("NEW");
    table.Post();

    const auto marks = CompareWithRegister(host, model, 2, info, *page);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_THAT(marks.at("1"), StartsWith("Differs from the ECR, which holds: "));
    EXPECT_EQ(marks.at("99999"), "Not in the ECR");
    const std::string summary = host.Questions.back();
    EXPECT_THAT(summary, HasSubstr("1 rows differ: 1"));
    EXPECT_THAT(summary, HasSubstr("1 rows are not in the ECR: 99999"));
    EXPECT_THAT(summary, HasSubstr("1 rows of the ECR are not on the page: 2"));
}

} // namespace
} // namespace tillora
