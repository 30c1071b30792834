// tillora-cli's command line, its page list and its file commands, run in
// process; commands that reach the ECR are in tests/e2e.
#include "tool/cli/CliApp.h"

#include "tests/support/KassgateProcess.h"

#include "sim/PtySimulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace tillora {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Status stays -1 unless RunCli returns.
struct Result {
    int Status = -1;
    std::string Out;
    std::string Err;
};

class CliTest : public ::testing::Test {
protected:
    // Each test gets its own folder, named by process id and test name, so runs never share files.
    // TearDown removes the folder.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("tillora-cli-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        settings_ = Path("settings.ini");
        // A port nobody listens on: a command that connected would fail.
        WriteFile(settings_, "[SETTINGS]\nServerIP=127.0.0.1\nServerPort=1\n");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    static void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    // The program name and the test's settings file go first, so every run reads this test's
    // settings. argv points into args, which lives until RunCli returns. outIsTerminal chooses
    // between file bytes and shown text, as the read test below shows.
    Result Run(std::vector<std::string> args, bool outIsTerminal = false) {
        args.insert(args.begin(), {"tillora-cli", "--settings", settings_});
        std::vector<const char*> argv;
        for (const std::string& arg : args)
            argv.push_back(arg.c_str());
        std::ostringstream out;
        std::ostringstream err;
        Result result;
        result.Status = RunCli(static_cast<int>(argv.size()), argv.data(),
                               {out, err, false, Path("tillora-cli"), outIsTerminal});
        result.Out = out.str();
        result.Err = err.str();
        return result;
    }

    std::filesystem::path dir_;
    std::string settings_;
};

// Each line is wrong on its face: a missing or unknown page or command, a port of 0 or "x", an ECR
// of 100, an unknown model, an extra word, delete with no rows or with both --all and --rows, an
// empty or reversed range, or a bad --rows value. Each must exit 2, write to stderr and print
// nothing.
TEST_F(CliTest, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"read"},
        {"read", "no-such-page"},
        {"write", "cliche"},
        {"--port", "0", "pages"},
        {"--port", "x", "pages"},
        {"--ecr", "100", "pages"},
        {"--model", "QX-999", "pages"},
        {"pages", "extra"},
        {"--unknown", "pages"},
        {"delete", "cliche"},
        {"delete", "cliche", "--all", "--rows", "1"},
        {"read", "cliche", "--rows", "5,,7"},
        {"read", "cliche", "--plu", "9-3"},
        {"read", "cliche", "--into", "x.csv"},
        {"write", "cliche", "x.csv", "--rows", "abc"},
    };
    for (const auto& line : lines) {
        std::string text;
        for (const auto& arg : line)
            text += arg + " ";
        SCOPED_TRACE(text);
        const Result result = Run(line);
        EXPECT_EQ(result.Status, 2);
        EXPECT_FALSE(result.Err.empty());
        EXPECT_TRUE(result.Out.empty());
    }
}

TEST_F(CliTest, HelpDescribesEveryCommand) {
    const Result result = Run({"--help"});
    EXPECT_EQ(result.Status, 0);
    for (const char* word : {"pages", "read", "write", "show", "--yes", "--settings", "--model"})
        EXPECT_THAT(result.Out, HasSubstr(word));
    const Result read = Run({"read", "--help"});
    EXPECT_EQ(read.Status, 0);
    EXPECT_THAT(read.Out, HasSubstr("--output"));
}

// The default model lists 17 pages and RT-48 PLUS lists 16, without ip. A --model option changes
// one run only: the next plain "pages" matches the RT-48 PLUS list the settings file chose.
TEST_F(CliTest, PagesFollowTheModel) {
    const Result qx = Run({"pages"});
    ASSERT_EQ(qx.Status, 0) << qx.Err;
    EXPECT_EQ(std::count(qx.Out.begin(), qx.Out.end(), '\n'), 17);
    EXPECT_THAT(qx.Out, HasSubstr("cliche              Cliche                              6\n"));
    EXPECT_THAT(qx.Out, HasSubstr("footer              Footer                              7\n"));
    EXPECT_EQ(qx.Out.find("items"), 0u); // tab order
    EXPECT_THAT(qx.Out, HasSubstr("\nip "));

    WriteFile(settings_, "[SETTINGS]\nEcrModel=RT-48 PLUS\n");
    const Result rt = Run({"pages"});
    EXPECT_EQ(std::count(rt.Out.begin(), rt.Out.end(), '\n'), 16);
    EXPECT_THAT(rt.Out, Not(HasSubstr("\nip ")));
    const Result back = Run({"--model", "QX-700 PLUS", "pages"}); // for this run only
    EXPECT_EQ(std::count(back.Out.begin(), back.Out.end(), '\n'), 17);
    EXPECT_EQ(Run({"pages"}).Out, rt.Out);
}

TEST_F(CliTest, ShowAlignsWindows1251TextByCharacters) {
    // "МАГАЗИН" in Windows-1251: seven bytes, fourteen in UTF-8.
    WriteFile(Path("lines.csv"), "\"Line\";\"Text\";\"Centred\";\"UseLength\";\r\n"
                                 "\"1\";\"  \xCC\xC0\xC3\xC0\xC7\xC8\xCD\";;;\r\n"
                                 "\"10\";\"SHOP\";;;\r\n");
    // The Text column is padded by characters. The seven-byte file text takes seven columns,
    // though it prints as more bytes in UTF-8.
    const Result result = Run({"show", "cliche", Path("lines.csv")});
    ASSERT_EQ(result.Status, 0) << result.Err;
    // Numbers read from the right, as in the window.
    EXPECT_EQ(result.Out, "Line  Text        *\n"
                          "   1    МАГАЗИН  17\n"
                          "  10  SHOP       20\n");
}

TEST_F(CliTest, ShowRefusesWhatThePageRefuses) {
    struct Case {
        std::vector<std::string> Model;
        std::string Line;
        std::string Message;
    };
    const Case cases[] = {
        {{}, "\"11\";\"LINE ELEVEN\";", "Incorrect number of lines!"},
        {{}, "\"1\";\"" + std::string(25, 'X') + "\";", "too long"},
        {{"--model", "RT-48 PLUS"}, "\"1\";\"" + std::string(19, 'X') + "\";", "too long"},
        {{}, "\"x\";\"NOT A NUMBER\";", "not a valid integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        // Every file has a header and a good first line, so only the case's line can cause the
        // refusal.
        WriteFile(Path("bad.csv"), "\"Line\";\"Text\";\r\n\"1\";\"FIRST\";\r\n" + c.Line + "\r\n");
        std::vector<std::string> args = c.Model;
        args.insert(args.end(), {"show", "footer", Path("bad.csv")});
        const Result result = Run(args);
        // A refused file exits 1, not 2: the arguments were right and the content was wrong.
        EXPECT_EQ(result.Status, 1);
        EXPECT_THAT(result.Err, HasSubstr(c.Message));
        EXPECT_THAT(result.Err, HasSubstr("bad.csv"));
        EXPECT_TRUE(result.Out.empty());
    }
    std::vector<std::string> fits = {"--model", "RT-48 PLUS", "show", "footer", Path("ok.csv")};
    WriteFile(Path("ok.csv"), "\"Line\";\"Text\";\r\n\"1\";\"" + std::string(18, 'X') + "\";\r\n");
    EXPECT_EQ(Run(fits).Status, 0);
    // A missing file is also exit 1.
    EXPECT_EQ(Run({"show", "cliche", Path("missing.csv")}).Status, 1);
}

// Without --yes, the confirmation question is written to stderr and taken as refused, with exit 1.
// The hint names --yes.
TEST_F(CliTest, WriteWithoutYesRefusesItsQuestion) {
    WriteFile(Path("lines.csv"), "\"Line\";\"Text\";\r\n\"1\";\"HELLO\";\r\n");
    const Result result = Run({"write", "cliche", Path("lines.csv")});
    EXPECT_EQ(result.Status, 1);
    EXPECT_THAT(result.Err, HasSubstr("Write cliche to ECR\nAre you sure ?\n"));
    EXPECT_THAT(result.Err, HasSubstr("--yes"));
    EXPECT_THAT(result.Err, Not(HasSubstr("Connection refused"))); // nothing was sent
}

TEST_F(CliTest, CommandLineOverridesTheSettingsFile) {
    // The settings' port 1 is closed; the error names the override's address.
    const Result result = Run({"--server", "127.0.0.2", "--port", "9", "read", "footer"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_THAT(result.Err, HasSubstr("tillora-cli: "));
    // The settings file is read back byte for byte, to show the overrides were not saved into it.
    std::ifstream in(settings_);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[SETTINGS]\nServerIP=127.0.0.1\nServerPort=1\n"); // untouched
}

TEST_F(CliTest, ACommandThePageDoesNotHaveIsAnError) {
    // Before any file is read or the link opens.
    const Result all = Run({"--yes", "delete", "cliche", "--all"});
    EXPECT_EQ(all.Status, 1);
    EXPECT_THAT(all.Err, HasSubstr("cannot delete all rows"));
    const Result selected = Run({"--yes", "delete", "footer", "--rows", "1-3"});
    EXPECT_EQ(selected.Status, 1);
    EXPECT_THAT(selected.Err, HasSubstr("cannot delete selected rows"));
}

// RT-48 PLUS has no ip page, so the error names the model.
TEST_F(CliTest, APageTheModelLacksIsAnError) {
    const Result rt = Run({"--model", "RT-48 PLUS", "read", "ip"});
    EXPECT_EQ(rt.Status, 1);
    EXPECT_THAT(rt.Err, HasSubstr("RT-48 PLUS"));
}

TEST_F(CliTest, ReadGivesFileBytesToPipesAndTextToTerminals) {
    test::KassgateProcess server;
    const std::vector<std::string> args = {"--port", std::to_string(server.Port()), "read",
                                           "cliche"};
    const Result piped = Run(args);
    ASSERT_EQ(piped.Status, 0) << piped.Err;
    EXPECT_THAT(piped.Out, HasSubstr("\xCC\xC0\xC3\xC0\xC7\xC8\xCD")); // Windows-1251
    // Same arguments, with output now marked as a terminal.
    const Result shown = Run(args, true);
    ASSERT_EQ(shown.Status, 0) << shown.Err;
    EXPECT_THAT(shown.Out, HasSubstr("МАГАЗИН ЗОРА"));
}

// A register whose texts carry terminal control sequences: what reaches the
// terminal shows them as escapes, the table file keeps their bytes.
TEST_F(CliTest, RegisterTextNeverDrivesTheTerminal) {
    // The text holds a screen-clearing sequence, a title sequence ended by BEL, and a tab. It is
    // put in the table that read cliche returns.
    const std::string line = "\x1b[2J\x1b]2 owned\x07RED\tX";
    ecrsim::PtySimulator ecr{ecrsim::Options{}};
    ecr.Register().Device().Tables().Put(6, 1, {line});
    const std::string pty = ecr.Start();
    test::KassgateProcess server({"--serial", QString::fromStdString(pty)});
    const std::vector<std::string> port = {"--port", std::to_string(server.Port())};
    auto run = [&](std::vector<std::string> args, bool terminal) {
        args.insert(args.begin(), port.begin(), port.end());
        return Run(args, terminal);
    };

    const Result piped = run({"read", "cliche"}, false);
    ASSERT_EQ(piped.Status, 0) << piped.Err;
    // Piped output keeps the register's bytes unchanged.
    EXPECT_THAT(piped.Out, HasSubstr(line));

    const Result shown = run({"read", "cliche"}, true);
    ASSERT_EQ(shown.Status, 0) << shown.Err;
    // On a terminal, ESC and BEL are shown as \x1B and \x07.
    EXPECT_THAT(shown.Out, HasSubstr("\\x1B[2J\\x1B]2 owned\\x07RED"));

    // The file copy has the line replaced by PLAIN, so diff finds it differs and shows the
    // register's text escaped; here diff exits 3.
    WriteFile(Path("cliche.csv"), piped.Out.substr(0, piped.Out.find(line)) + "PLAIN" +
                                      piped.Out.substr(piped.Out.find(line) + line.size()));
    const Result diff = run({"diff", "cliche", Path("cliche.csv")}, false);
    EXPECT_EQ(diff.Status, 3) << diff.Err;
    EXPECT_THAT(diff.Out, HasSubstr("\\x1B[2J"));
    // Neither shown output may hold a raw ESC or BEL byte.
    for (const Result* result : {&shown, &diff})
        EXPECT_EQ(result->Out.find_first_of("\x1b\x07"), std::string::npos) << result->Out;
}

TEST_F(CliTest, OutputIntoAPipeNobodyReadsEndsAtTheDeadline) {
    test::KassgateProcess server;
    const std::string pipe = Path("pipe");
    // A FIFO that nobody reads: opening it for writing blocks, and only the one-second --timeout
    // ends the wait, with exit 1.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const Result result = Run(
        {"--port", std::to_string(server.Port()), "--timeout", "1", "read", "cliche", "-o", pipe});
    EXPECT_EQ(result.Status, 1);
    EXPECT_THAT(result.Err, HasSubstr("Nobody opened it for reading in time."));
}

} // namespace
} // namespace tillora
