/*
 * Runs one tillora-cli command against many registers listed in a table file, one child process
 * per register, and then prints a summary table or JSON. LoadFleet reads and checks the member
 * list, and GroupByServer gathers the members that share an address and port. RunFleet starts up
 * to Jobs worker threads; each worker takes a whole server and runs its members one after another
 * through RunOne, which starts the program again with --server, --port and --ecr put first and
 * each output argument renamed per member. FleetControl links the workers to the main thread:
 * workers record child pids and report through a pipe that they are done, and SIGINT or SIGTERM
 * write to the same pipe, so the main thread terminates the running children.
 */
#include "tool/cli/Fleet.h"

#include "common/Cp1251.h"
#include "tool/cli/Arguments.h"
#include "tool/cli/CliOutput.h"
#include "tool/cli/TerminalText.h"
#include "tool/data/Error.h"
#include "tool/data/MemTable.h"
#include "tool/data/TableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tillora {

namespace {

// The defaults, Status -1 with Ended false, stand for a run that gave no exit status, and this
// counts as failed; Rows stays "-" unless the child's last stderr line carries a row count.
struct Outcome {
    int Status = -1;
    bool Ended = false;  // the run ended by itself and Status is its exit status
    std::string Message; // the run's last error line
    std::string Rows = "-";
    double Seconds = 0;
};

// A name usable as a folder or a file name part.
bool UsableName(const std::string& name) {
    // The count of 3 makes the NUL byte one of the characters searched for; read as a C string,
    // the set would end before it.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\\0", 0, 3) == std::string::npos;
}

// "out/prices.xlsx" for member "shop1" gives "out/prices-shop1.xlsx", and "out", which has no
// suffix, is taken as a folder and gives "out/shop1". baseName stops at the first dot, so
// "a.b.csv" gives "a-shop1.b.csv".
std::string PerMember(const std::string& output, const std::string& name) {
    const QFileInfo info(QString::fromStdString(output));
    const std::string suffix = info.completeSuffix().toStdString();
    if (suffix.empty()) // a folder
        return QDir(QString::fromStdString(output))
            .filePath(QString::fromStdString(name))
            .toStdString();
    return info.dir()
        .filePath(info.baseName() + "-" + QString::fromStdString(name) + "." +
                  info.completeSuffix())
        .toStdString();
}

// The write end of the pipe that tells the fleet's main thread of a stop signal.
std::atomic<int> stopPipe{-1};

// The handler only writes one byte to the pipe and restores errno, because write may change errno
// under the code the signal interrupted.
extern "C" void OnStopSignal(int) {
    const int saved = errno;
    const int fd = stopPipe.load();
    if (fd >= 0) {
        const char stop = 'S';
        [[maybe_unused]] const ssize_t n = ::write(fd, &stop, 1);
    }
    errno = saved;
}

// The runs in progress and the end of the fleet: workers tell the main thread
// through a pipe when they are done, and so does SIGINT or SIGTERM, which stops
// the runs in progress and starts no more.
class FleetControl {
public:
    // O_CLOEXEC keeps the pipe out of the child processes. The write end is published through
    // stopPipe before the handlers are installed, so a signal arriving right away already finds
    // the pipe.
    FleetControl() {
        if (::pipe2(pipe_, O_CLOEXEC) != 0)
            throw Error("Cannot run the fleet: no pipe");
        stopPipe = pipe_[1];
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 2; ++i)
            ::sigaction(kSignals[i], &action, &previous_[i]);
    }
    FleetControl(const FleetControl&) = delete;
    FleetControl& operator=(const FleetControl&) = delete;
    // The previous handlers are restored and stopPipe is cleared before the pipe is closed, so
    // that a late signal does not write to a closed or reused descriptor.
    ~FleetControl() {
        for (int i = 0; i < 2; ++i)
            ::sigaction(kSignals[i], &previous_[i], nullptr);
        stopPipe = -1;
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }

    bool Stopped() const { return stopped_; }

    // Keeps the run's process id until Finished, so that a stop reaches it.
    // False when the fleet has been stopped meanwhile: the run is not started.
    bool Started(std::size_t slot, qint64 pid) {
        const std::lock_guard lock(mutex_);
        // The vector grows to slot + 1 on demand. A pid of 0, a child that failed to start, is
        // recorded but never signalled.
        pids_.resize(std::max(pids_.size(), slot + 1), 0);
        pids_[slot] = pid;
        // This covers a stop that came between the child starting and its pid being recorded: the
        // child is killed here, because Stop could not have seen it.
        if (stopped_ && pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        return !stopped_;
    }
    void Finished(std::size_t slot) {
        const std::lock_guard lock(mutex_);
        pids_[slot] = 0;
    }
    void WorkerDone() {
        const char done = 'D';
        [[maybe_unused]] const ssize_t n = ::write(pipe_[1], &done, 1);
    }

    // On the main thread: waits until `workers` have told they are done; a stop
    // signal meanwhile ends every run in progress.
    void WaitFor(std::size_t workers) {
        while (workers > 0) {
            pollfd fd{pipe_[0], POLLIN, 0};
            if (::poll(&fd, 1, -1) < 0)
                continue; // a signal: its byte is in the pipe
            char byte = 0;
            if (::read(pipe_[0], &byte, 1) != 1)
                continue;
            // Any byte other than 'D' is the handler's 'S'; a second signal calls Stop again,
            // which only signals again.
            if (byte == 'D')
                --workers;
            else
                Stop();
        }
    }

private:
    static constexpr int kSignals[2] = {SIGINT, SIGTERM};

    // Holding the mutex pairs this with Started: either Started sees stopped_ set, or Stop sees
    // the recorded pid, so no child escapes the stop.
    void Stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        for (const qint64 pid : pids_)
            if (pid > 0)
                ::kill(static_cast<pid_t>(pid), SIGTERM);
    }

    int pipe_[2] = {-1, -1};
    struct sigaction previous_[2]{};
    std::mutex mutex_;
    std::vector<qint64> pids_; // by worker
    // This is atomic because workers read it through Stopped without holding the mutex.
    std::atomic<bool> stopped_{false};
};

Outcome RunOne(const FleetRun& run, const FleetMember& member, FleetControl& control,
               std::size_t slot) {
    QProcess process;
    process.setProgram(QString::fromStdString(run.Program));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child is marked as a fleet member and given the member's name; the password goes in the
    // environment, not among the arguments.
    environment.insert(kFleetMemberVariable, "1");
    environment.insert(kFleetNameVariable, QString::fromStdString(member.Name));
    if (run.Password)
        environment.insert(kPasswordVariable, QString::fromStdString(*run.Password));
    process.setProcessEnvironment(environment);
    QStringList args;
    for (const std::string& arg : MemberArgs(run, member))
        args << QString::fromStdString(arg);
    process.setArguments(args);
    // stdin and stdout go to the null device, and only stderr is read after the child ends, for
    // the row count and the message.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    process.start();
    Outcome outcome;
    // The wait has no time limit; a failed start records pid 0, and waitForFinished then returns
    // false.
    const bool started = process.waitForStarted(-1);
    control.Started(slot, started ? process.processId() : 0);
    const bool ended = process.waitForFinished(-1);
    control.Finished(slot);
    // After a stop, a child that was killed or did not finish is reported as "stopped"; a child
    // that still exited normally keeps its own status.
    if (control.Stopped() && (!ended || process.exitStatus() != QProcess::NormalExit)) {
        outcome.Message = "stopped";
    } else if (!ended || process.exitStatus() != QProcess::NormalExit) {
        outcome.Message = "did not run to its end";
    } else {
        outcome.Ended = true;
        outcome.Status = process.exitCode();
        QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
        // If the last stderr line starts with kFleetRowsLine, the rest of it, trimmed, becomes
        // Rows. The line is dropped so that the message comes from the line before it.
        if (!lines.isEmpty() && lines.back().startsWith(kFleetRowsLine.data())) {
            outcome.Rows = lines.back()
                               .mid(static_cast<qsizetype>(kFleetRowsLine.size()))
                               .trimmed()
                               .toStdString();
            lines.removeLast();
        }
        // A message is kept only for a nonzero exit; a successful run has an empty message.
        if (outcome.Status != 0 && !lines.isEmpty())
            outcome.Message = lines.back().toStdString();
    }
    outcome.Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

// The address as the link reads it (inet_aton, so 127.1 is 127.0.0.1), or the
// text itself (UTF-8) when it is none.
std::string AddressOf(const std::string& server) {
    in_addr address{};
    if (server.find('\0') != std::string::npos || ::inet_aton(server.c_str(), &address) == 0)
        return cp1251::ToUtf8(server);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// The servers whose members took turns: more than one member each.
std::vector<const ServerTurns*> Shared(const std::vector<ServerTurns>& servers) {
    std::vector<const ServerTurns*> shared;
    for (const ServerTurns& server : servers)
        if (server.Members.size() > 1)
            shared.push_back(&server);
    return shared;
}

// {"registers": [{"name", "status", "exit", "rows", "seconds", "output", "message"}],
//  "failed": N, "shared": [{"server", "registers": [name, ...]}]}; "exit" and
// "rows" are null where the run did not tell them.
int PrintSummaryJson(const FleetRun& run, const std::vector<FleetMember>& fleet,
                     const std::vector<ServerTurns>& servers, const std::vector<Outcome>& outcomes,
                     std::ostream& out) {
    QJsonArray registers;
    int failed = 0;
    for (std::size_t i = 0; i < fleet.size(); ++i) {
        const Outcome& o = outcomes[i];
        // Every status other than 0 counts as failed, including the -1 of a member that was never
        // run.
        failed += o.Status == 0 ? 0 : 1;
        bool counted = false;
        // A Rows value that is not a number, such as "-", leaves counted false, and "rows" becomes
        // null.
        const qlonglong rows = QString::fromStdString(o.Rows).toLongLong(&counted);
        registers.append(QJsonObject{
            {"name", QString::fromStdString(fleet[i].Name)},
            {"status", o.Status == 0 ? "ok" : "failed"},
            {"exit", o.Ended ? QJsonValue(o.Status) : QJsonValue()},
            {"rows", counted ? QJsonValue(rows) : QJsonValue()},
            {"seconds", o.Seconds},
            {"output", run.Outputs.empty()
                           ? QString()
                           : QString::fromStdString(PerMember(run.Outputs.front(), fleet[i].Name))},
            {"message", QString::fromStdString(o.Message)}});
    }
    QJsonArray shared;
    for (const ServerTurns* server : Shared(servers)) {
        QJsonArray names;
        for (const std::size_t i : server->Members)
            names.append(QString::fromStdString(fleet[i].Name));
        shared.append(
            QJsonObject{{"server", QString::fromStdString(server->Server)}, {"registers", names}});
    }
    PrintJson(out, QJsonObject{{"registers", registers}, {"failed", failed}, {"shared", shared}});
    return failed == 0 ? 0 : 1;
}

} // namespace

// Fields are read by position in the order they are added here. The name is converted from
// windows-1251 to UTF-8, while the server is kept as read, and AddressOf converts it later.
std::vector<FleetMember> LoadFleet(const std::string& path) {
    MemTable table;
    table.AddField("Name", FieldType::String, 64);
    table.AddField("Server", FieldType::String, 64);
    table.AddField("Port", FieldType::Integer);
    table.AddField("EcrLogNo", FieldType::Integer);
    table.Open();
    TableFile::LoadNamingThePlace(table, path);
    std::vector<FleetMember> fleet;
    std::set<std::string> names;
    for (int row = 0; row < table.RecordCount(); ++row) {
        FleetMember member{cp1251::ToUtf8(table.RowValue(row, 0).AsText()),
                           table.RowValue(row, 1).AsText(),
                           static_cast<int>(table.RowValue(row, 2).AsInteger()),
                           static_cast<int>(table.RowValue(row, 3).AsInteger())};
        // Names must be unique and usable as paths because PerMember builds one output file or
        // folder from each.
        if (!UsableName(member.Name) || !names.insert(member.Name).second)
            throw Error(fmt::format("{}: the register name \"{}\" is empty, repeated or holds a "
                                    "path separator",
                                    path, member.Name));
        // A port of 0 becomes 4999, and an ECR number of 0 becomes 1.
        if (member.Port == 0)
            member.Port = 4999;
        if (member.EcrLogNo == 0)
            member.EcrLogNo = 1;
        fleet.push_back(std::move(member));
    }
    if (fleet.empty())
        throw Error(fmt::format("{}: the fleet names no register", path));
    return fleet;
}

std::vector<ServerTurns> GroupByServer(const std::vector<FleetMember>& fleet) {
    std::vector<ServerTurns> servers;
    for (std::size_t i = 0; i < fleet.size(); ++i) {
        const std::string server = fmt::format("{}:{}", AddressOf(fleet[i].Server), fleet[i].Port);
        // The linear search keeps the servers in the order their first members appear in the
        // fleet.
        const auto same = std::find_if(servers.begin(), servers.end(),
                                       [&](const ServerTurns& s) { return s.Server == server; });
        if (same == servers.end())
            servers.push_back({server, {i}});
        else
            same->Members.push_back(i);
    }
    return servers;
}

std::vector<std::string> MemberArgs(const FleetRun& run, const FleetMember& member) {
    std::vector<std::string> args{"--server", member.Server,
                                  "--port",   std::to_string(member.Port),
                                  "--ecr",    std::to_string(member.EcrLogNo)};
    // Every argument equal to one of run.Outputs is replaced by its per-member path; every other
    // argument is passed on unchanged.
    for (const std::string& arg : run.Args) {
        const bool output =
            std::find(run.Outputs.begin(), run.Outputs.end(), arg) != run.Outputs.end();
        args.push_back(output ? PerMember(arg, member.Name) : arg);
    }
    return args;
}

int RunFleet(const FleetRun& run, const std::vector<FleetMember>& fleet, std::ostream& out) {
    // Each member starts out as "not run" with Status -1, so one the stop never reached is
    // reported as failed.
    std::vector<Outcome> outcomes(fleet.size());
    for (Outcome& outcome : outcomes)
        outcome.Message = "not run: the fleet was stopped";
    // A worker takes a server and runs its members one after another.
    const std::vector<ServerTurns> servers = GroupByServer(fleet);
    // This counter hands out server indexes, so each server is taken by exactly one worker and its
    // members never run at the same time.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    // Jobs of 0 gives 1 worker, and Jobs of 8 over 3 servers gives 3 workers, since more workers
    // than servers would have nothing to take.
    const std::size_t jobs =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::max(run.Jobs, 1)), 1, servers.size());
    FleetControl control;
    for (std::size_t w = 0; w < jobs; ++w)
        workers.emplace_back([&, w] {
            for (std::size_t s = next++; s < servers.size() && !control.Stopped(); s = next++)
                for (const std::size_t i : servers[s].Members) {
                    if (control.Stopped())
                        break;
                    // Each outcomes[i] is written by the single worker that holds its server, and
                    // is read only after every worker has been joined.
                    outcomes[i] = RunOne(run, fleet[i], control, w);
                }
            control.WorkerDone();
        });
    // WaitFor returns once every worker has written 'D', so the joins that follow do not block on
    // a running child.
    control.WaitFor(jobs);
    for (std::thread& worker : workers)
        worker.join();
    if (run.Json)
        return PrintSummaryJson(run, fleet, servers, outcomes, out);

    // Names and messages come from a file and from registers: shown escaped.
    std::vector<std::string> names;
    // The width starts at 8, the length of "Register", and is measured on the escaped names so the
    // columns line up with what is printed.
    std::size_t width = 8;
    for (const FleetMember& member : fleet) {
        names.push_back(ForTerminalCell(member.Name));
        width = std::max(width, names.back().size());
    }
    out << fmt::format("{:<{}}  {:<7}  {:>8}  {:>8}  {}\n", "Register", width, "Result", "Rows",
                       "Seconds", "Message");
    bool all = true;
    for (std::size_t i = 0; i < fleet.size(); ++i) {
        const Outcome& o = outcomes[i];
        all = all && o.Status == 0;
        out << fmt::format("{:<{}}  {:<7}  {:>8}  {:>8.1f}  {}\n", names[i], width,
                           o.Status == 0 ? "ok" : "failed", o.Rows, o.Seconds,
                           ForTerminalCell(o.Message));
    }
    // One line is printed for each server shared by more than one member, telling why those
    // members ran one after another.
    for (const ServerTurns* server : Shared(servers)) {
        std::string members;
        for (const std::size_t i : server->Members)
            members += (members.empty() ? "" : ", ") + names[i];
        out << fmt::format("{} members share {} and ran one after another: {}\n",
                           server->Members.size(), ForTerminalCell(server->Server), members);
    }
    out << std::flush;
    // The exit status is 0 only when every member exited with 0.
    return all ? 0 : 1;
}

} // namespace tillora
