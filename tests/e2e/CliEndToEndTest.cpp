// tillora-cli against a real kassgate with its simulated register, both as
// processes, as a user runs them.
#include "tests/e2e/CliFixture.h"

#include <gmock/gmock.h>

namespace tillora {
namespace {

using ::testing::HasSubstr;

using CliEndToEndTest = CliFixture;

constexpr const char* kHeader = "\"Line\";\"Text\";\"Centred\";\"UseLength\";\r\n";

// Ten lines as the table file has them after a read.
std::string TenLines(const std::string& tag) {
    std::string text = kHeader;
    for (int line = 1; line <= 10; ++line) {
        const std::string value = "  " + tag + " " + std::to_string(line);
        text += "\"" + std::to_string(line) + "\";\"" + value + "\";;\"" +
                std::to_string(24 - static_cast<int>(value.size()) + 2) + "\";\r\n";
    }
    return text;
}

TEST_F(CliEndToEndTest, WritesTenLinesAndReadsThemBackThroughFiles) {
    WriteFile("ten.csv", TenLines("HEADER"));
    const Result write = Write("ten.csv");
    ASSERT_EQ(write.Status, 0) << write.Err;
    EXPECT_EQ(write.Out, "");
    EXPECT_EQ(write.Err, ""); // no terminal: no progress line

    const Result read = Cli({"read", "cliche"});
    ASSERT_EQ(read.Status, 0) << read.Err;
    EXPECT_EQ(read.Out, TenLines("HEADER"));

    const Result save = Cli({"read", "cliche", "-o", QString::fromStdString(Path("saved.csv"))});
    ASSERT_EQ(save.Status, 0) << save.Err;
    EXPECT_EQ(save.Out, "");
    EXPECT_EQ(ReadFile("saved.csv"), TenLines("HEADER"));

    const Result show = Cli({"show", "cliche", QString::fromStdString(Path("saved.csv"))});
    ASSERT_EQ(show.Status, 0) << show.Err;
    EXPECT_THAT(show.Out, HasSubstr("\n10      HEADER 10  15\n"));

    // The saved file goes back in as it came out.
    WriteFile("other.csv", TenLines("OTHER"));
    ASSERT_EQ(Write("other.csv").Status, 0);
    ASSERT_EQ(Write("saved.csv").Status, 0);
    EXPECT_EQ(Cli({"read", "cliche"}).Out, TenLines("HEADER"));
}

TEST_F(CliEndToEndTest, ARefusedLineStopsTheWriteBeforeTheLinkOpens) {
    WriteFile("good.csv", TenLines("KEPT"));
    ASSERT_EQ(Write("good.csv").Status, 0);

    const std::string good = "\"1\";\"CHANGED\";;;\r\n";
    const struct {
        std::string Line;
        std::string Message;
    } cases[] = {
        {"\"11\";\"ELEVEN\";;;\r\n", "Incorrect number of lines!"},
        {"\"2\";\"" + std::string(25, 'X') + "\";;;\r\n", "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        WriteFile("bad.csv", kHeader + good + c.Line);
        // The same command against a listener of our own shows that no
        // connection is even tried.
        test::LoopbackListener listener;
        UsePort(listener.Port());
        const Result refused = Write("bad.csv");
        EXPECT_EQ(refused.Status, 1);
        EXPECT_THAT(refused.Err, HasSubstr(c.Message));
        EXPECT_FALSE(listener.HasConnection());

        UsePort(server->Port());
        EXPECT_EQ(Write("bad.csv").Status, 1);
        EXPECT_EQ(Cli({"read", "cliche"}).Out, TenLines("KEPT"));
    }
}

TEST_F(CliEndToEndTest, AQuestionWithoutYesIsRefused) {
    WriteFile("kept.csv", TenLines("KEPT"));
    ASSERT_EQ(Write("kept.csv").Status, 0);
    WriteFile("new.csv", TenLines("NEW"));
    test::LoopbackListener listener;
    UsePort(listener.Port());
    const Result refused = Cli({"write", "cliche", QString::fromStdString(Path("new.csv"))});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Err, HasSubstr("Write cliche to ECR\nAre you sure ?"));
    EXPECT_FALSE(listener.HasConnection());
    UsePort(server->Port());
    EXPECT_EQ(Cli({"read", "cliche"}).Out, TenLines("KEPT"));
}

TEST_F(CliEndToEndTest, ErrorsAndUsage) {
    const Result usage = Cli({"read"});
    EXPECT_EQ(usage.Status, 2);
    EXPECT_EQ(Cli({"--ecr", "0", "pages"}).Status, 2);
    EXPECT_EQ(Cli({"frobnicate"}).Status, 2);
    EXPECT_EQ(Cli({"--help"}).Status, 0);

    UsePort(test::FreePort());
    const Result down = Cli({"read", "footer", "-o", QString::fromStdString(Path("f.csv"))});
    EXPECT_EQ(down.Status, 1);
    EXPECT_THAT(down.Err, HasSubstr("Connection refused"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("f.csv"))));
}

} // namespace
} // namespace tillora
