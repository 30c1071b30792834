/*
 * Checks that tillora-cli keeps the register password out of the argument lists it builds.
 * FleetArgs strips the connection, fleet, job and password options from the user's arguments.
 * MemberArgs then builds one register's arguments from the run and that member. PasswordOutOfSight
 * looks for the password in a file first and in an environment variable second.
 */
#include "tool/cli/Arguments.h"
#include "tool/cli/Fleet.h"
#include "tool/data/Error.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace tillora {
namespace {

// A fleet gives each register's run its connection; the password goes in the
// run's environment, never in its arguments, which every user sees.
TEST(FleetArgs, LeaveOutTheConnectionAndThePassword) {
    // Both "--password s3cret" and "--password=x" appear, and "--jobs=2" is in its joined form, so
    // every spelling is dropped. Only the settings option and the command with its folder remain.
    const char* argv[] = {"tillora-cli",     "--settings", "s.ini",        "--password", "s3cret",
                          "--fleet",         "f.csv",      "--jobs=2",     "--server",   "10.0.0.1",
                          "--password-file", "pw",         "--password=x", "backup",     "dir"};
    const std::vector<std::string> args = FleetArgs(static_cast<int>(std::size(argv)), argv);
    EXPECT_EQ(args, (std::vector<std::string>{"--settings", "s.ini", "backup", "dir"}));

    // The run carries the password, yet no member argument may contain it.
    const FleetRun run{"tillora-cli", args, {"dir"}, 4, "s3cret", false};
    const std::vector<std::string> member = MemberArgs(run, {"north", "10.0.0.7", 4999, 3});
    for (const std::string& arg : member)
        EXPECT_EQ(arg.find("s3cret"), std::string::npos) << arg;
}

TEST(PasswordOutOfSight, ComesFromTheFileOrTheEnvironment) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath("pw").toStdString();
    const std::string empty = dir.filePath("empty").toStdString();
    // Only the first line counts, with its "\r\n" ending removed; "not this" is ignored.
    std::ofstream(file, std::ios::binary) << "s3cret\r\nnot this\n";
    std::ofstream(empty, std::ios::binary) << "\n";

    ::unsetenv(kPasswordVariable);
    EXPECT_EQ(PasswordOutOfSight(""), std::nullopt);
    EXPECT_EQ(PasswordOutOfSight(file), "s3cret");
    ::setenv(kPasswordVariable, "from-env", 1);
    EXPECT_EQ(PasswordOutOfSight(""), "from-env");
    EXPECT_EQ(PasswordOutOfSight(file), "s3cret"); // the file first
    ::unsetenv(kPasswordVariable);
    // A file whose first line is empty throws, and so does a missing file.
    EXPECT_THROW(PasswordOutOfSight(empty), Error);
    EXPECT_THROW(PasswordOutOfSight(dir.filePath("none").toStdString()), Error);
}

} // namespace
} // namespace tillora
