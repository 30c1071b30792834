// A whole register in one command: backup, restore and diff through
// tillora-cli, kassgate and the simulated register.
#include "tests/e2e/CliFixture.h"

#include <QCryptographicHash>
#include <QDir>

#include <gmock/gmock.h>

namespace tillora {
namespace {

using ::testing::HasSubstr;

class BackupEndToEndTest : public CliFixture {
protected:
    QString Folder(const std::string& name) const { return QString::fromStdString(Path(name)); }
    std::string PageFile(const std::string& folder, const std::string& file) const {
        return ReadFile(folder + "/" + file);
    }
    // The page files of a backup (the manifest, with its date, left out).
    std::map<std::string, std::string> Files(const std::string& folder) const {
        std::map<std::string, std::string> files;
        for (const QString& name : QDir(Folder(folder)).entryList(QDir::Files))
            if (name != "manifest.ini")
                files[name.toStdString()] = PageFile(folder, name.toStdString());
        return files;
    }
};

TEST_F(BackupEndToEndTest, BackUpEmptyRestoreAndBackUpAgainGivesTheSameFiles) {
    const Result backup = Cli({"backup", Folder("first")});
    ASSERT_EQ(backup.Status, 0) << backup.Err;
    const auto first = Files("first");
    for (const char* file : {"items.csv", "departments.csv", "operators.csv", "cliche.csv",
                             "configuration.csv", "ip.txt"})
        EXPECT_EQ(first.count(file), 1u) << file;
    EXPECT_THAT(ReadFile("first/manifest.ini"), HasSubstr("Rows=327"));

    // The register loses its items and a setting.
    ASSERT_EQ(Cli({"--yes", "delete", "items", "--all"}).Status, 0);
    ASSERT_EQ(Cli({"--yes", "set", "configuration", "3=0"}).Status, 0);
    const Result changed = Cli({"diff", "--backup", Folder("first")});
    EXPECT_EQ(changed.Status, 3);
    EXPECT_THAT(changed.Out, HasSubstr("items + 1: "));

    // An existing backup is kept unless --yes says otherwise.
    EXPECT_EQ(Cli({"backup", Folder("first")}).Status, 1);
    EXPECT_EQ(Files("first"), first);

    const Result refused = Cli({"restore", Folder("first")});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Err, HasSubstr("Are you sure ?"));
    const Result restore = Cli({"--yes", "restore", Folder("first")});
    ASSERT_EQ(restore.Status, 0) << restore.Err;
    EXPECT_THAT(restore.Err, HasSubstr("Items: written"));
    EXPECT_EQ(Cli({"diff", "--backup", Folder("first")}).Status, 0);

    ASSERT_EQ(Cli({"backup", Folder("second")}).Status, 0);
    EXPECT_EQ(Files("second"), first);
}

TEST_F(BackupEndToEndTest, ARefusedFileStopsTheRestoreBeforeTheLinkOpens) {
    ASSERT_EQ(Cli({"backup", Folder("bad")}).Status, 0);
    // An operator numbered 31, with the manifest's checksum made to match.
    const std::string operators = PageFile("bad", "operators.csv") + "\"31\";\"BAD\";\"1\";\r\n";
    WriteFile("bad/operators.csv", operators);
    std::string manifest = ReadFile("bad/manifest.ini");
    const std::size_t group = manifest.find("[operators]");
    const std::size_t sum = manifest.find("Sha256=", group) + 7;
    manifest.replace(
        sum, 64,
        QCryptographicHash::hash(QByteArray::fromStdString(operators), QCryptographicHash::Sha256)
            .toHex()
            .toStdString());
    WriteFile("bad/manifest.ini", manifest);

    test::LoopbackListener listener;
    UsePort(listener.Port());
    const Result refused = Cli({"--yes", "restore", Folder("bad")});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Err, HasSubstr("Valid codes are operators from 1 to 30"));
    EXPECT_FALSE(listener.HasConnection());

    // A file changed behind the manifest's back is refused as well.
    WriteFile("bad/cliche.csv", PageFile("bad", "cliche.csv") + "\"9\";\"NEW\";;;\r\n");
    const Result changed = Cli({"--yes", "restore", Folder("bad"), "--pages", "cliche"});
    EXPECT_EQ(changed.Status, 1);
    EXPECT_THAT(changed.Err, HasSubstr("checksum"));
    EXPECT_FALSE(listener.HasConnection());
}

TEST_F(BackupEndToEndTest, DiffListsAddedChangedAndMissingRowsByKey) {
    const Result read = Cli({"read", "departments", "-o", Folder("departments.csv")});
    ASSERT_EQ(read.Status, 0) << read.Err;
    const Result equal = Cli({"diff", "departments", Folder("departments.csv")});
    EXPECT_EQ(equal.Status, 0) << equal.Err;
    EXPECT_EQ(equal.Out, "");

    WriteFile("other.csv", "\"Row\";\"DepName\";\"VAT\";\"Price\";\r\n"
                           "\"1\";\"CHANGED\";\"1\";\"0.00\";\r\n"
                           "\"2\";\"\xcd\xc0\xcf\xc8\xd2\xca\xc8\";\"1\";\"0.00\";\r\n"
                           "\"3\";\"\xd5\xcb\xdf\xc1 \xc8 \xd2\xc5\xd1\xd2\xc5\xcd\xc8\";\"1\";"
                           "\"0.00\";\r\n"
                           "\"4\";\"\xcf\xcb\xce\xc4\xce\xc2\xc5\";\"2\";\"0.00\";\r\n"
                           "\"9\";\"ADDED\";\"1\";\"2.00\";\r\n");
    const Result diff = Cli({"diff", "departments", Folder("other.csv")});
    EXPECT_EQ(diff.Status, 3) << diff.Err;
    EXPECT_THAT(diff.Out, HasSubstr("departments ~ 1: "));
    EXPECT_THAT(diff.Out, HasSubstr(" -> CHANGED;1;0.00;\n"));
    EXPECT_THAT(diff.Out, HasSubstr("departments + 9: ADDED;1;2.00;\n"));
    EXPECT_THAT(diff.Out, HasSubstr("departments - 5: "));
    EXPECT_EQ(std::count(diff.Out.begin(), diff.Out.end(), '\n'), 3);

    EXPECT_EQ(Cli({"diff", "departments"}).Status, 2);
}

TEST_F(BackupEndToEndTest, AFleetBacksUpEveryRegisterAndNamesTheOneThatFailed) {
    test::KassgateProcess second;
    const int dead = test::FreePort();
    WriteFile("fleet.csv", "\"Name\";\"Server\";\"Port\";\"EcrLogNo\";\r\n"
                           "\"north\";\"127.0.0.1\";\"" +
                               std::to_string(server->Port()) +
                               "\";\"1\";\r\n"
                               "\"south\";\"127.0.0.1\";\"" +
                               std::to_string(second.Port()) +
                               "\";\"2\";\r\n"
                               "\"closed\";\"127.0.0.1\";\"" +
                               std::to_string(dead) + "\";\"1\";\r\n");
    const Result fleet =
        Cli({"--fleet", Folder("fleet.csv"), "--jobs", "2", "backup", Folder("shops")});
    EXPECT_EQ(fleet.Status, 1);
    // The rows of every page, the 327 items among them.
    EXPECT_THAT(fleet.Out, ::testing::ContainsRegex("north +ok +[0-9]{3,} "));
    EXPECT_THAT(fleet.Out, ::testing::ContainsRegex("south +ok +[0-9]{3,} "));
    EXPECT_THAT(fleet.Out, ::testing::ContainsRegex("closed +failed +- .*Connection refused"));
    EXPECT_THAT(ReadFile("shops/north/manifest.ini"), HasSubstr("EcrLogNo=1"));
    EXPECT_THAT(ReadFile("shops/south/manifest.ini"), HasSubstr("EcrLogNo=2"));
    EXPECT_EQ(ReadFile("shops/closed/manifest.ini"), "");

    WriteFile("twice.csv", "\"Name\";\"Server\";\r\n\"a\";\"127.0.0.1\";\r\n"
                           "\"a\";\"127.0.0.1\";\r\n");
    const Result twice = Cli({"--fleet", Folder("twice.csv"), "backup", Folder("x")});
    EXPECT_EQ(twice.Status, 1);
    EXPECT_THAT(twice.Err, HasSubstr("repeated"));
    EXPECT_EQ(Cli({"--fleet", Folder("fleet.csv"), "pages"}).Status, 2);
}

} // namespace
} // namespace tillora
