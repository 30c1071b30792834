// The ecrsim program: prints its pty, serves it, links it, stops on a signal.
#include "SimHelpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// Passed to posix_spawn so the program runs with the test's own environment.
extern char** environ;

namespace ecrsim::test {
namespace {

// Each poll waits at most this long, so a silent program costs one long wait instead of hanging
// the test.
constexpr int kGiveUpMs = 20'000; // guards against a hang only

class EcrsimProcess {
public:
    // Spawns the built ecrsim with `args` after its own path and its standard output on a pipe; if
    // the pipe or the spawn fails, pid_ stays -1 and the destructor leaves the process alone.
    explicit EcrsimProcess(std::vector<std::string> args) {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // The child needs only its copy of the write end as standard output, so it must not also
        // keep the read end open.
        posix_spawn_file_actions_addclose(&actions, out[0]);
        args.insert(args.begin(), TILLORA_BINARY_DIR "/sim/ecrsim");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Closing the parent's write end lets a read see end of file once the program exits, so
        // FirstLine returns at once instead of waiting out kGiveUpMs.
        close(out[1]);
        stdout_ = out[0];
    }
    ~EcrsimProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0)
            close(stdout_);
    }

    // The first line the program prints.
    std::string FirstLine() {
        std::string line;
        char c;
        // Reads one byte at a time so nothing after the newline is consumed; a timeout, end of
        // file or error returns what was read so far, so "/dev/pts/3\n" yields "/dev/pts/3" and a
        // program that exits without printing yields an empty string.
        while (true) {
            pollfd pfd{stdout_, POLLIN, 0};
            if (poll(&pfd, 1, kGiveUpMs) <= 0 || read(stdout_, &c, 1) != 1 || c == '\n')
                return line;
            line.push_back(c);
        }
    }

    // Sends the signal and returns the exit status.
    int StopWith(int signal) {
        // Signal 0 sends nothing, so StopWith(0) only waits for the program to exit by itself.
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        // The child is reaped here, so the destructor must not signal this pid again.
        pid_ = -1;
        // A program ended by the signal itself, rather than by exiting, reports -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
};

std::optional<std::string> AskOver(const std::string& path, const std::string& frame) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    termios tio{};
    tcgetattr(fd, &tio);
    // Raw mode stops the terminal from echoing the request back or rewriting its control bytes.
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    std::string collected;
    if (write(fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size())) {
        char buffer[512];
        pollfd pfd{fd, POLLIN, 0};
        // Reads until the last byte received is the frame terminator; a timeout or end of file
        // stops early, and AnswerIn then returns nothing for the incomplete frame.
        while (collected.empty() || collected.back() != ecrserial::kTerminator) {
            if (poll(&pfd, 1, kGiveUpMs) <= 0)
                break;
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            collected.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    return AnswerIn(collected);
}

TEST(EcrsimProgram, PrintsItsPtyServesItAndStopsOnSignals) {
    // Each signal gets a fresh process, and both must end it with exit status 0.
    for (int signal : {SIGTERM, SIGINT}) {
        EcrsimProcess ecrsim({"--empty"});
        const std::string path = ecrsim.FirstLine();
        // rfind from position 0 can match only at the start, so this is a prefix test.
        ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
        EXPECT_EQ(AskOver(path, RequestFrame(0x89, "8;1;")), "D");
        EXPECT_EQ(ecrsim.StopWith(signal), 0);
    }
}

TEST(EcrsimProgram, LinkReplacesAnOldLinkAndIsRemovedAtTheEnd) {
    char dir[] = "/tmp/ecrsim-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/ecr";
    // A stale link to a missing target, which the program must replace with its own.
    ASSERT_EQ(symlink("/nonexistent", link.c_str()), 0);
    {
        EcrsimProcess ecrsim({"--link", link});
        const std::string path = ecrsim.FirstLine();
        // readlink adds no terminator, so the zeroed buffer with one byte held back supplies it.
        char target[256] = {};
        ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(std::string(target), path);
        EXPECT_EQ(AskOver(link, RequestFrame(0x89, "12;1;")), "12;1;1;");
        EXPECT_EQ(ecrsim.StopWith(SIGTERM), 0);
    }
    // The block has ended and the program with it, so the link it made must be gone.
    EXPECT_NE(access(link.c_str(), F_OK), 0);
    rmdir(dir);
}

TEST(EcrsimProgram, RefusesToReplaceAFileThatIsNotALink) {
    char dir[] = "/tmp/ecrsim-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/data";
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    EcrsimProcess ecrsim({"--link", file});
    // The program exits without printing, and the closed pipe makes FirstLine return empty instead
    // of timing out.
    EXPECT_EQ(ecrsim.FirstLine(), "") << "no path when the link fails";
    EXPECT_EQ(ecrsim.StopWith(0), 1);
    EXPECT_EQ(access(file.c_str(), F_OK), 0) << "the file stays";
    unlink(file.c_str());
    rmdir(dir);
}

} // namespace
} // namespace ecrsim::test
