/*
 * Options, checks and action of `serve`, which runs the HTTP API over one register or a fleet.
 * CheckServe splits --listen into Address and Port, which Serve then uses, and enforces the token
 * rules. Serve builds the ApiConfig and blocks the stop signals before the service and server
 * exist. It then binds, logs the address and runs the server until it returns. A StopOnSignal
 * waiter turns SIGINT or SIGTERM into a stop of the service, then the server. After Run, the
 * waiter is ended and the service stopped again.
 */
#include "tool/cli/ServeCommand.h"

#include "tool/api/ApiServer.h"
#include "tool/api/ApiService.h"
#include "tool/api/ConsoleFiles.h"
#include "tool/cli/Fleet.h"
#include "tool/data/Error.h"
#include "tool/exchange/LastKnownState.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>

namespace tillora {

namespace {

// "ADDR:PORT" or "[IPv6]:PORT" into its parts; false when it is neither.
bool SplitListen(const std::string& text, std::string& address, int& port) {
    // Splitting at the last colon keeps an IPv6 address's own colons, so "[::1]:8080" gives "::1"
    // and 8080. A colon at position 0 would leave no address.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    address = text.substr(0, colon);
    if (address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    // The digits must fill the rest exactly: "8080x" and an empty port fail. Port 0 passes the
    // range check.
    const std::string digits = text.substr(colon + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return !address.empty() && error == std::errc() && end == digits.data() + digits.size() &&
           port >= 0 && port <= 65535;
}

// Without a fleet there is one register, "default", with the run's settings. With one, each member
// copies the settings and overrides server, port and ECR log number.
std::vector<ApiRegister> Registers(CliRun& run) {
    const Settings& settings = run.RunSettings();
    if (run.Opts().FleetFile.empty())
        return {{"default", settings}};
    std::vector<ApiRegister> registers;
    for (const FleetMember& member : LoadFleet(run.Opts().FleetFile)) {
        Settings connection = settings;
        connection.ServerIP = member.Server;
        connection.ServerPort = static_cast<std::uint16_t>(member.Port);
        connection.EcrLogNo = member.EcrLogNo;
        registers.push_back({member.Name, connection});
    }
    return registers;
}

// SIGINT and SIGTERM blocked in this thread and every thread made after it
// (they inherit the mask), so that only the waiter below takes them. The mask
// stays: the process ends after serving, and a late signal is then harmless.
sigset_t BlockStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // SIGUSR1 must be blocked too, since sigwait only receives signals in its blocked set.
    sigaddset(&set, SIGUSR1); // the server ended by itself: the waiter goes too
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return set;
}

// A thread that waits for the stop signals and stops the service, then the
// server. The service first: new requests are refused, the running operations
// may end within `grace`, and requests waiting for their register's jobs are
// answered, so that the server's threads can end. Goes before the server and
// the service do.
class StopOnSignal {
public:
    // set_ is declared before waiter_, so it is initialised before the thread reads it; swapping
    // the two members would let sigwait see an unset mask.
    StopOnSignal(const sigset_t& set, ApiService& service, ApiServer& server,
                 std::chrono::milliseconds grace)
        : set_(set), waiter_([this, &service, &server, grace] {
              int signal = 0;
              sigwait(&set_, &signal);
              // SIGUSR1 comes from the destructor: the waiter leaves without stopping anything.
              if (signal == SIGUSR1)
                  return;
              service.Stop(grace);
              server.Stop();
          }) {}
    ~StopOnSignal() {
        // Wakes a waiter still in sigwait so that join cannot block forever.
        pthread_kill(waiter_.native_handle(), SIGUSR1); // none if it has ended
        waiter_.join();
    }
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    const sigset_t set_;
    std::thread waiter_;
};

// An address as a URL names its host: an IPv6 address in brackets.
std::string UrlHost(const std::string& address) {
    return address.find(':') == std::string::npos ? address : "[" + address + "]";
}

} // namespace

std::string ReadTokenFile(const std::string& path) {
    // Any group or other permission bit is refused, so 0640 fails and 0600 passes. Only the first
    // line is read, with trailing CR, spaces and tabs cut, so a file saved with CRLF works. A line
    // that is empty after trimming is an error.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        throw Error(fmt::format("Cannot read the token file \"{}\".", path));
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw Error(fmt::format("The token file \"{}\" may be read by others than its owner: "
                                "chmod 600 it.",
                                path));
    std::ifstream file(path);
    std::string token;
    std::getline(file, token);
    while (!token.empty() && (token.back() == '\r' || token.back() == ' ' || token.back() == '\t'))
        token.pop_back();
    if (token.empty())
        throw Error(fmt::format("The token file \"{}\" holds no token in its first line.", path));
    return token;
}

void ServeCommandOptions(CLI::App& command, Options& options) {
    ServeOptions& serve = options.Serve;
    command.add_option("--listen", serve.Listen, "Address and port (default 127.0.0.1:8080)")
        ->type_name("ADDR:PORT");
    command
        .add_option("--token-file", serve.TokenFile,
                    "File whose first line is the bearer token every request must carry "
                    "(readable by its owner alone)")
        ->type_name("FILE");
    command.add_flag("--no-auth", serve.NoAuth,
                     "Ask no token (only when listening on a loopback address)");
    command
        .add_option("--backup-dir", serve.BackupFolder,
                    "Folder of the backups made through the API (default: the user's state "
                    "folder, tillora/backups)")
        ->type_name("DIR");
    command
        .add_option("--grace", serve.GraceSeconds,
                    "At SIGINT or SIGTERM, seconds a running operation has to end before it is "
                    "cancelled (default 30; new requests are refused at once)")
        ->type_name("SECONDS")
        ->check(CLI::Range(0, 3600));
    command.add_flag("--console", serve.Console,
                     "Serve the web console at / (a browser's view of the registers, through "
                     "this API and its token)");
}

// Fills Address and Port as a side effect. The console check comes first so that its own message
// wins. Then --no-auth excludes --token-file, --no-auth is allowed only on loopback, and without
// --no-auth a token file is required.
std::string CheckServe(const CLI::App& /*command*/, Options& options) {
    ServeOptions& serve = options.Serve;
    if (!SplitListen(serve.Listen, serve.Address, serve.Port))
        return "--listen: \"" + serve.Listen + "\" is not ADDR:PORT";
    if (serve.Console && !IsLoopback(serve.Address) && serve.TokenFile.empty())
        return "--console on " + serve.Address +
               " needs --token-file FILE: anyone who reaches it could program the registers";
    if (serve.NoAuth && !serve.TokenFile.empty())
        return "serve takes --token-file or --no-auth, not both";
    if (serve.NoAuth && !IsLoopback(serve.Address))
        return "--no-auth only on a loopback address: anyone who reaches " + serve.Address +
               " could program the registers";
    if (!serve.NoAuth && serve.TokenFile.empty())
        return "serve needs --token-file FILE (or --no-auth on a loopback address)";
    return {};
}

int Serve(CliRun& run) {
    const ServeOptions& options = run.Opts().Serve;
    ApiConfig config;
    config.Registers = Registers(run);
    // Without a token file (only with --no-auth), config.Token stays empty, and the log then says
    // no token is asked.
    if (!options.TokenFile.empty())
        config.Token = ReadTokenFile(options.TokenFile);
    config.BackupFolder =
        options.BackupFolder.empty() ? ToolStateFolder() + "/backups" : options.BackupFolder;
    std::ostream& log = run.Env().Err;
    // Blocked before any thread of the service starts.
    const sigset_t stopSignals = BlockStopSignals();
    ApiService service(config);
    ApiServer server(service, log);
    std::optional<ConsoleFiles> console;
    if (options.Console) {
        console.emplace();
        // With --console, the console files must be present, or serving stops before binding.
        if (console->Empty())
            throw Error("The web console's files are missing from this program.");
        server.ServeConsole(*console);
    }
    // The log shows the port Bind returned, not the option's value.
    const int port = server.Bind(options.Address, options.Port);
    {
        // The scope ends the waiter right after Run returns, before the service is stopped below.
        StopOnSignal stop(stopSignals, service, server, std::chrono::seconds(options.GraceSeconds));
        log << fmt::format("tillora-cli: serving {} register{} on http://{}:{}/v1/ ({})",
                           config.Registers.size(), config.Registers.size() == 1 ? "" : "s",
                           options.Address, port,
                           config.Token.empty() ? "no token asked" : "bearer token asked")
            << std::endl;
        if (options.Console)
            log << fmt::format("tillora-cli: the web console is at http://{}:{}/",
                               UrlHost(options.Address), port)
                << std::endl;
        server.Run();
    }
    // Stopped here too, since Run may return without any stop signal having reached the waiter.
    service.Stop();
    log << "tillora-cli: stopped serving" << std::endl;
    return kExitOk;
}

} // namespace tillora
