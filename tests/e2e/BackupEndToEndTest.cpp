// A whole register in one command: backup, restore and diff through
// tillora-cli, kassgate and the simulated register.
#include "tests/e2e/CliFixture.h"

#include "sim/PtySimulator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <set>

namespace tillora {
namespace {

using ::testing::HasSubstr;

class BackupEndToEndTest : public CliFixture {
protected:
    QString Folder(const std::string& name) const { return QString::fromStdString(Path(name)); }
    std::string PageFile(const std::string& folder, const std::string& file) const {
        return ReadFile(folder + "/" + file);
    }
    static QJsonObject Json(const std::string& text) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    }
    // The rows a --json document names under `name`, each "page key field".
    static std::set<std::string> LeftOut(const std::string& text, const char* name) {
        std::set<std::string> rows;
        for (const QJsonValue& row : Json(text)[name].toArray())
            rows.insert(
                QStringList{row["page"].toString(), row["key"].toString(), row["field"].toString()}
                    .join(' ')
                    .toStdString());
        return rows;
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
                             "configuration.csv", "ip.csv"})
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
    const std::string fleetFile = WriteFleet(
        {{"north", server->Port(), 1}, {"south", second.Port(), 2}, {"closed", dead, 1}});
    const Result fleet = Cli(
        {"--fleet", QString::fromStdString(fleetFile), "--jobs", "2", "backup", Folder("shops")});
    EXPECT_EQ(fleet.Status, 1);
    // The rows of every page, the 327 items among them.
    EXPECT_THAT(fleet.Out, ::testing::ContainsRegex("north +ok +[0-9]{3,} "));
    EXPECT_THAT(fleet.Out, ::testing::ContainsRegex("south +ok +[0-9]{3,} "));
    EXPECT_THAT(fleet.Out,
                ::testing::ContainsRegex("closed +failed +- .*Nothing answers at 127.0.0.1"));
    EXPECT_THAT(ReadFile("shops/north/manifest.ini"), HasSubstr("EcrLogNo=1"));
    EXPECT_THAT(ReadFile("shops/south/manifest.ini"), HasSubstr("EcrLogNo=2"));
    EXPECT_EQ(ReadFile("shops/closed/manifest.ini"), "");

    WriteFile("twice.csv", "\"Name\";\"Server\";\r\n\"a\";\"127.0.0.1\";\r\n"
                           "\"a\";\"127.0.0.1\";\r\n");
    const Result twice = Cli({"--fleet", Folder("twice.csv"), "backup", Folder("x")});
    EXPECT_EQ(twice.Status, 1);
    EXPECT_THAT(twice.Err, HasSubstr("repeated"));
    EXPECT_EQ(Cli({"--fleet", Folder("fleet.csv"), "pages"}).Status, 2);

    // A name from the file never drives the terminal.
    WriteFile("odd.csv", "\"Name\";\"Server\";\"Port\";\r\n\"x\x1b[2Jy\";\"127.0.0.1\";\"" +
                             std::to_string(dead) + "\";\r\n");
    const Result odd = Cli({"--fleet", Folder("odd.csv"), "backup", Folder("odd")});
    EXPECT_EQ(odd.Status, 1);
    EXPECT_THAT(odd.Out, HasSubstr("x\\x1B[2Jy"));
    EXPECT_EQ(odd.Out.find('\x1b'), std::string::npos) << odd.Out;
}

// A register may hold a text it cannot be sent back (ESC, 0x01 typed on its
// own keyboard). The backup keeps it and warns; a restore into another
// register writes every other row and names the ones left out; diff --backup
// compares the rest.
TEST_F(BackupEndToEndTest, ARowWithABadTextIsNamedAndTheRestIsRestored) {
    ecrsim::Options shop;
    shop.items = 5;
    ecrsim::PtySimulator source{shop};
    auto& tables = source.Register().Device().Tables();
    tables.Put(0, 3, {"MI\x1bLK", "1", "", "1.00", "0", "1", "1", ""});
    tables.Put(2, 4, {"\x01OPER", "42"});
    const std::string sourcePty = source.Start();
    {
        test::KassgateProcess gate({"--serial", QString::fromStdString(sourcePty)});
        UsePort(gate.Port());
        const Result backup = Cli({"backup", Folder("shop")});
        ASSERT_EQ(backup.Status, 0) << backup.Err;
        EXPECT_THAT(backup.Err, HasSubstr("Warning: items, row PLU 3: The control character ESC "
                                          "(0x1B) is not a valid symbol in \"Name\""));
        EXPECT_THAT(backup.Err, HasSubstr("Warning: operators, row Number 4: The control "
                                          "character 0x01 is not a valid symbol in \"Name\""));
        const std::string manifest = ReadFile("shop/manifest.ini");
        EXPECT_THAT(manifest, HasSubstr("BadTexts=1\r\nBadText1=\"items, row PLU 3: "));
        EXPECT_THAT(manifest, HasSubstr("BadText1=\"operators, row Number 4: "));

        // The register holds what the backup holds; the two rows are not compared.
        const Result diff = Cli({"diff", "--backup", Folder("shop")});
        EXPECT_EQ(diff.Status, 4) << diff.Out << diff.Err;
        EXPECT_EQ(diff.Out, "");
        EXPECT_THAT(diff.Err, HasSubstr("Not compared: items, row PLU 3: "));
        EXPECT_THAT(diff.Err, HasSubstr("Not compared: operators, row Number 4: "));
    }
    source.Stop();

    ecrsim::Options factory;
    factory.empty = true;
    ecrsim::PtySimulator target{factory};
    const std::string targetPty = target.Start();
    {
        test::KassgateProcess gate({"--serial", QString::fromStdString(targetPty)});
        UsePort(gate.Port());
        const Result refused = Cli({"restore", Folder("shop")});
        EXPECT_EQ(refused.Status, 1);
        EXPECT_THAT(refused.Err, HasSubstr("2 rows are left out: a text of theirs cannot be sent "
                                           "to the ECR."));

        const Result restore = Cli({"--json", "--yes", "restore", Folder("shop")});
        EXPECT_EQ(restore.Status, 4) << restore.Err;
        EXPECT_THAT(restore.Err, HasSubstr("Left out: items, row PLU 3: "));
        EXPECT_THAT(restore.Err, HasSubstr("Items: written"));
        EXPECT_EQ(LeftOut(restore.Out, "refused"),
                  (std::set<std::string>{"items 3 Name", "operators 4 Name"}));

        // The pages with a row left out hold the backup's other rows. (The
        // factory register's own rows that the shop lacks, and its network
        // settings, which a restore leaves alone unless named, differ.)
        const Result diff = Cli({"--json", "diff", "--backup", Folder("shop")});
        EXPECT_EQ(diff.Status, 3) << diff.Out << diff.Err;
        std::set<std::string> differing;
        for (const QJsonValue& difference : Json(diff.Out)["differences"].toArray())
            differing.insert(difference["page"].toString().toStdString());
        EXPECT_EQ(differing.count("items") + differing.count("operators"), 0u) << diff.Out;
        EXPECT_EQ(differing.count("ip"), 1u) << diff.Out;
        EXPECT_EQ(LeftOut(diff.Out, "unread"),
                  (std::set<std::string>{"items 3 Name", "operators 4 Name"}));
    }
    target.Stop();

    // Every other row arrived.
    std::vector<std::int64_t> items, operators;
    for (const auto& [row, fields] : target.Register().Device().Tables().Rows(0))
        items.push_back(row);
    for (const auto& [row, fields] : target.Register().Device().Tables().Rows(2))
        operators.push_back(row);
    EXPECT_EQ(items, (std::vector<std::int64_t>{1, 2, 4, 5}));
    EXPECT_EQ(operators, (std::vector<std::int64_t>{1, 2, 3}));
}

// A restore, and diff --backup, read only the regular files directly inside the
// backup folder, and only as many rows as the manifest says: anything else is
// refused before the link opens. The file outside holds the very bytes of the
// backup's cliche.csv, so that its checksum matches.
TEST_F(BackupEndToEndTest, ARestoreReadsOnlyItsOwnFolder) {
    ASSERT_EQ(Cli({"backup", Folder("shop")}).Status, 0);
    const std::string cliche = PageFile("shop", "cliche.csv");
    const std::string manifest = ReadFile("shop/manifest.ini");
    ASSERT_TRUE(QDir(Folder("")).mkpath("outside"));
    WriteFile("outside/outside.csv", cliche);
    const std::string outside = Path("outside/outside.csv");
    // The manifest with one line of the cliche page changed.
    const auto withCliche = [&manifest](const std::string& from, const std::string& to) {
        std::string text = manifest;
        const std::size_t at = text.find(from, text.find("[cliche]"));
        text.replace(at, from.size(), to);
        return text;
    };
    const std::size_t rowsAt = manifest.find("Rows=", manifest.find("[cliche]")) + 5;
    const int rows = std::atoi(manifest.c_str() + rowsAt);

    struct Case {
        const char* name;
        std::string manifest;
        bool link; // cliche.csv becomes a link to the file outside
        std::string message;
    };
    const Case cases[] = {
        {"a path up and out", withCliche("File=cliche.csv", "File=../outside/outside.csv"), false,
         "not a file directly inside the backup folder"},
        {"an absolute path", withCliche("File=cliche.csv", "File=" + outside), false,
         "not a file directly inside the backup folder"},
        {"a link to a file outside", manifest, true, "not a regular file of the backup"},
        {"a row count the file does not hold",
         withCliche("Rows=" + std::to_string(rows), "Rows=" + std::to_string(rows + 1)), false,
         "holds " + std::to_string(rows) + " rows, its manifest says " + std::to_string(rows + 1)},
    };
    test::LoopbackListener listener;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = std::string("case-") + std::to_string(&c - cases);
        ASSERT_TRUE(QDir(Folder("")).mkpath(Folder(folder)));
        for (const auto& [name, bytes] : Files("shop")) {
            if (!(c.link && name == "cliche.csv"))
                WriteFile(folder + "/" + name, bytes);
        }
        if (c.link) {
            ASSERT_TRUE(
                QFile::link(QString::fromStdString(outside), Folder(folder + "/cliche.csv")));
        }
        WriteFile(folder + "/manifest.ini", c.manifest);

        UsePort(listener.Port());
        for (const QStringList& args :
             {QStringList{"--yes", "restore", Folder(folder), "--pages", "cliche"},
              QStringList{"--yes", "restore", Folder(folder)}}) {
            const Result refused = Cli(args);
            EXPECT_EQ(refused.Status, 1) << refused.Err;
            EXPECT_THAT(refused.Err, HasSubstr(c.message));
        }
        if (c.message.starts_with("holds"))
            continue; // diff compares a file with the register, whatever its rows
        const Result diff = Cli({"diff", "--backup", Folder(folder)});
        EXPECT_EQ(diff.Status, 1) << diff.Err;
        EXPECT_THAT(diff.Err, HasSubstr(c.message));
        EXPECT_FALSE(listener.HasConnection());
    }
    EXPECT_FALSE(listener.HasConnection());
}

// Four registers of a fleet behind one server take their turns at it and all
// succeed. The password reaches each register's run from a file, through its
// environment (kassgate takes it from its own).
TEST_F(BackupEndToEndTest, FourFleetMembersOnOneServerAllSucceed) {
    qputenv("KASSGATE_PASSWORD", "s3cret");
    test::KassgateProcess guarded;
    qunsetenv("KASSGATE_PASSWORD");
    WriteFile("password", "s3cret\n");
    std::string fleet = "\"Name\";\"Server\";\"Port\";\"EcrLogNo\";\r\n";
    for (const char* name : {"one", "two", "three", "four"})
        fleet += std::string("\"") + name + "\";\"127.0.0.1\";\"" + std::to_string(guarded.Port()) +
                 "\";\"1\";\r\n";
    WriteFile("four.csv", fleet);
    const Result run = Cli({"--password-file", Folder("password"), "--fleet", Folder("four.csv"),
                            "--jobs", "4", "backup", Folder("four")});
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    for (const char* name : {"one", "two", "three", "four"}) {
        EXPECT_THAT(run.Out, ::testing::ContainsRegex(std::string(name) + " +ok +[0-9]{3,} "));
        EXPECT_THAT(ReadFile(std::string("four/") + name + "/manifest.ini"), HasSubstr("Rows=327"));
    }
}

// Members behind one server run one after another whatever --jobs says: each
// job here keeps its register longer than the server lets a newcomer wait
// (10 s), so a member run beside another would be refused busy. A member
// behind another server runs meanwhile.
TEST_F(BackupEndToEndTest, FleetMembersSharingAServerTakeTurnsWhileOtherServersRun) {
    ecrsim::Options slowOptions;
    slowOptions.items = 30;
    slowOptions.faults.synMs = 500;
    ecrsim::PtySimulator slow{slowOptions};
    ecrsim::Options quickOptions;
    quickOptions.items = 3;
    ecrsim::PtySimulator quick{quickOptions};
    test::KassgateProcess slowGate({"--serial", QString::fromStdString(slow.Start())});
    test::KassgateProcess quickGate({"--serial", QString::fromStdString(quick.Start())});
    // The same server twice, written two ways, and another server last.
    WriteFile("turns.csv", "\"Name\";\"Server\";\"Port\";\r\n"
                           "\"first\";\"127.0.0.1\";\"" +
                               std::to_string(slowGate.Port()) +
                               "\";\r\n"
                               "\"second\";\"127.1\";\"" +
                               std::to_string(slowGate.Port()) +
                               "\";\r\n"
                               "\"other\";\"127.0.0.1\";\"" +
                               std::to_string(quickGate.Port()) + "\";\r\n");
    QProcess fleet;
    fleet.setProgram(QStringLiteral(TILLORA_CLI_PROGRAM));
    fleet.setArguments({"--settings", Folder("settings.ini"), "--fleet", Folder("turns.csv"),
                        "--jobs", "3", "read", "items", "-o", Folder("items.csv")});
    fleet.start();

    // The other server's register is asked while the slow one has served
    // less than half of the two jobs: the first has not ended.
    ASSERT_TRUE(quick.WaitForFrames(1, std::chrono::milliseconds(test::kProcessWaitMs)));
    const std::uint64_t slowFramesMeanwhile = slow.FramesServed();
    ASSERT_TRUE(fleet.waitForFinished(4 * test::kProcessWaitMs));
    const std::string out = fleet.readAllStandardOutput().toStdString();
    EXPECT_EQ(fleet.exitCode(), 0) << out << fleet.readAllStandardError().toStdString();
    EXPECT_LT(slowFramesMeanwhile * 2, slow.FramesServed());
    for (const char* name : {"first", "second", "other"}) {
        EXPECT_THAT(out, ::testing::ContainsRegex(std::string(name) + " +ok +[0-9]+ "));
        EXPECT_THAT(ReadFile(std::string("items-") + name + ".csv"), HasSubstr("ITEM 1"));
    }
    EXPECT_THAT(out, HasSubstr("2 members share 127.0.0.1:" + std::to_string(slowGate.Port()) +
                               " and ran one after another: first, second\n"));
}

// SIGTERM (or SIGINT) to a fleet run ends the registers' runs in progress,
// starts no more, and prints the summary so far.
TEST_F(BackupEndToEndTest, AStoppedFleetEndsItsRunsAndSummarises) {
    // A server that takes the connection and never answers: the run waits.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    WriteFile("slow.csv", "\"Name\";\"Server\";\"Port\";\r\n"
                          "\"first\";\"127.0.0.1\";\"" +
                              std::to_string(silent.serverPort()) +
                              "\";\r\n"
                              "\"second\";\"127.0.0.1\";\"" +
                              std::to_string(silent.serverPort()) + "\";\r\n");
    QProcess fleet;
    fleet.setProgram(QStringLiteral(TILLORA_CLI_PROGRAM));
    fleet.setArguments({"--settings", Folder("settings.ini"), "--timeout", "600", "--fleet",
                        Folder("slow.csv"), "--jobs", "1", "backup", Folder("slow")});
    fleet.start();
    ASSERT_TRUE(silent.waitForNewConnection(test::kProcessWaitMs));
    QTcpSocket* run = silent.nextPendingConnection();
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->waitForReadyRead(test::kProcessWaitMs)); // its COP_REQUEST

    ::kill(static_cast<pid_t>(fleet.processId()), SIGTERM);
    ASSERT_TRUE(fleet.waitForFinished(test::kProcessWaitMs));
    EXPECT_EQ(fleet.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fleet.exitCode(), 1);
    const std::string out = fleet.readAllStandardOutput().toStdString();
    EXPECT_THAT(out, ::testing::ContainsRegex("first +failed +- .*stopped"));
    EXPECT_THAT(out, ::testing::ContainsRegex("second +failed +- .*not run"));
    // The register's run has ended: its connection is gone.
    EXPECT_TRUE(run->state() == QAbstractSocket::UnconnectedState ||
                run->waitForDisconnected(test::kProcessWaitMs));
}

} // namespace
} // namespace tillora
