// tillora-cli against servers that do not answer: the command ends with a
// clear message and a failure status, and writes no file.
#include "tests/e2e/CliFixture.h"

#include <gmock/gmock.h>

namespace tillora {
namespace {

using ::testing::HasSubstr;
using LinkDeadlineTest = CliFixture;

TEST_F(LinkDeadlineTest, ASilentServerEndsTheCommandAtTheDeadline) {
    // Accepts the connection (the kernel does) and never answers.
    test::LoopbackListener silent;
    UsePort(silent.Port());
    const Result read =
        Cli({"--timeout", "1", "read", "cliche", "-o", QString::fromStdString(Path("c.csv"))});
    EXPECT_EQ(read.Status, 1);
    EXPECT_THAT(read.Err, HasSubstr("127.0.0.1:" + std::to_string(silent.Port()) +
                                    " did not answer within 1 s"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("c.csv"))));
}

TEST_F(LinkDeadlineTest, TheDeadlineComesFromTheSettingsFileToo) {
    test::LoopbackListener silent;
    WriteFile("settings.ini", "[SETTINGS]\nServerIP=127.0.0.1\nServerPort=" +
                                  std::to_string(silent.Port()) + "\nLinkTimeout=1\n");
    const Result read = Cli({"read", "footer"});
    EXPECT_EQ(read.Status, 1);
    EXPECT_THAT(read.Err, HasSubstr("did not answer within 1 s"));
    EXPECT_EQ(Cli({"--timeout", "0", "pages"}).Status, 2);
}

} // namespace
} // namespace tillora
