// A register fresh from a factory reset: its lists are empty, its settings
// and fixed lines are there. It can be backed up, and a shop's backup
// restored into it gives the shop's files back (but for the network
// settings, which a restore leaves alone unless they are named).
#include "tests/e2e/CliFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>

namespace tillora {
namespace {

using ::testing::HasSubstr;

class FactoryRegisterTest : public CliFixture {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<test::KassgateProcess>(QStringList{"--simulate", "--sim-empty"});
    }

    QString Folder(const std::string& name) const { return QString::fromStdString(Path(name)); }
    std::map<std::string, std::string> Files(const std::string& folder) const {
        std::map<std::string, std::string> files;
        for (const QString& name : QDir(Folder(folder)).entryList(QDir::Files))
            if (name != "manifest.ini")
                files[name.toStdString()] = ReadFile(folder + "/" + name.toStdString());
        return files;
    }
    static std::size_t Lines(const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
};

TEST_F(FactoryRegisterTest, IsBackedUpRestoredIntoAndBackedUpAgainToTheSameFiles) {
    const Result factory = Cli({"backup", Folder("factory")});
    ASSERT_EQ(factory.Status, 0) << factory.Err;
    const auto files = Files("factory");
    ASSERT_EQ(files.count("items.csv"), 1u);
    EXPECT_EQ(Lines(files.at("items.csv")), 1u);     // the header line alone
    EXPECT_EQ(Lines(files.at("operators.csv")), 1u); // the header line alone
    EXPECT_EQ(Lines(files.at("cliche.csv")), 11u);   // ten lines
    EXPECT_EQ(Lines(files.at("keys.csv")), 100u);    // DP01 to DP99

    const Result restore = Cli({"--yes", "restore", Folder("factory")});
    ASSERT_EQ(restore.Status, 0) << restore.Err;
    EXPECT_EQ(Cli({"diff", "--backup", Folder("factory")}).Status, 0);
    ASSERT_EQ(Cli({"backup", Folder("again")}).Status, 0);
    EXPECT_EQ(Files("again"), files);
}

TEST_F(FactoryRegisterTest, TakesAShopsBackup) {
    {
        test::KassgateProcess shop;
        UsePort(shop.Port());
        const Result backup = Cli({"backup", Folder("shop")});
        ASSERT_EQ(backup.Status, 0) << backup.Err;
    }
    test::KassgateProcess fresh({"--simulate", "--sim-empty"});
    UsePort(fresh.Port());
    const Result restore = Cli({"--yes", "restore", Folder("shop")});
    ASSERT_EQ(restore.Status, 0) << restore.Err;
    EXPECT_THAT(restore.Err, HasSubstr("Items: written"));
    for (const std::string page : {"items", "departments", "operators", "payments"}) {
        const Result diff =
            Cli({"diff", QString::fromStdString(page), Folder("shop/" + page + ".csv")});
        EXPECT_EQ(diff.Status, 0) << page << ": " << diff.Out << diff.Err;
    }
}

} // namespace
} // namespace tillora
