// ecrsim: a simulated cash register on a pseudo-terminal.
#include "sim/PtySimulator.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes `link` a symbolic link to `target`, replacing an older symbolic link
// but never another kind of file.
void MakeLink(const std::string& link, const std::string& target) {
    // lstat examines the link itself. An existing link to anything is replaced, but a regular file
    // or directory at that path refuses the start.
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
        throw std::runtime_error(link + " exists and is not a symbolic link");
    // The new link is made beside the old one and renamed over it, so the path always names either
    // the old link or the new one. A temporary left over from an earlier run is removed first,
    // because symlink fails on an existing path.
    const std::string temporary = link + ".ecrsim-new";
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0 ||
        rename(temporary.c_str(), link.c_str()) != 0) {
        // errno is read before the cleanup unlink can change it.
        const std::string reason = std::strerror(errno);
        unlink(temporary.c_str());
        throw std::runtime_error("cannot create the link " + link + ": " + reason);
    }
}

// Removes the link at exit when it still leads to our pty.
void RemoveLink(const std::string& link, const std::string& target) {
    char buffer[4096];
    // readlink adds no terminating zero, so only n bytes are compared. A link that now points
    // elsewhere, or is gone, is left alone.
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    if (n > 0 && std::string(buffer, static_cast<std::size_t>(n)) == target)
        unlink(link.c_str());
}

} // namespace

int main(int argc, char** argv) {
    ecrsim::Options options;
    std::string link;
    CLI::App app{"Simulated ECR: answers the ECR server's serial frames on a pseudo-terminal.\n"
                 "Prints the pty's path, then serves it until SIGINT or SIGTERM."};
    app.add_flag("--empty", options.empty,
                 "Start as after a factory reset: no items, departments, stock groups or "
                 "operators, factory settings, zero registers");
    app.add_option("--items", options.items,
                   "Start with N generated items (codes 1 to N) in place of the demo items")
        ->type_name("N")
        ->check(CLI::Range(0u, 100'000u));
    app.add_option("--baud", options.baud,
                   "Pace outgoing bytes at this line speed (10 bits a byte); 0 = at once")
        ->type_name("RATE")
        ->check(CLI::Range(0u, 4'000'000u));
    app.add_option("--seed", options.seed, "Seed of the random faults")
        ->type_name("N")
        ->default_val(1);
    app.add_option("--link", link, "Make PATH a symbolic link to the pty (an old link is replaced)")
        ->type_name("PATH");
    auto& faults = options.faults;
    app.add_option("--syn-ms", faults.synMs,
                   "Be busy this many ms before each answer, sending SYN every 100 ms")
        ->type_name("MS");
    app.add_option("--nak", faults.nakCount, "Answer the next N request frames with NAK")
        ->type_name("N");
    app.add_flag("--noise", faults.noise, "Send a few noise bytes ahead of each answer");
    app.add_flag("--mute", faults.mute, "Never answer");
    app.add_option("--drop", faults.dropProbability,
                   "Probability of losing an answer (the command still runs)")
        ->type_name("P")
        ->check(CLI::Range(0.0, 1.0));
    app.add_option("--bad-bcc", faults.badChecksumProbability,
                   "Probability of an answer with a wrong checksum")
        ->type_name("P")
        ->check(CLI::Range(0.0, 1.0));
    app.add_flag("--status-error", faults.statusError,
                 "Refuse every command with status bit 0x20 set");
    // Returns from main on a parse error or --help, before the pty is opened.
    CLI11_PARSE(app, argc, argv);

    // Block the stop signals before any thread starts, then wait for them here.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads started later inherit this mask, so the signals stay pending for sigwait here
    // instead of reaching another thread or ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ecrsim::PtySimulator simulator(options);
    std::string path;
    try {
        path = simulator.Start();
        if (!link.empty())
            MakeLink(link, path);
    } catch (const std::exception& e) {
        std::cerr << "ecrsim: " << e.what() << '\n';
        return 1;
    }
    // endl flushes, so a process reading stdout gets the path as soon as the pty is served.
    std::cout << path << std::endl;

    int signal = 0;
    // Blocks until SIGINT or SIGTERM arrives. The simulator is stopped before the link is removed.
    sigwait(&stopSignals, &signal);
    simulator.Stop();
    if (!link.empty())
        RemoveLink(link, path);
    return 0;
}
