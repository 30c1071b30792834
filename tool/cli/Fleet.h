#pragma once
// One command against many registers: tillora-cli runs itself once per
// register of a fleet file, a bounded number at a time, each run with its own
// connection and its own output, and ends with a summary table.
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tillora {

// Set in the environment of each register's run, which then ends its
// standard error with one line of kFleetRowsLine and the rows it moved.
inline constexpr const char* kFleetMemberVariable = "TILLORA_FLEET_MEMBER";
inline constexpr std::string_view kFleetRowsLine = "Rows moved: ";
// Set there as well: the register's name in the fleet file.
inline constexpr const char* kFleetNameVariable = "TILLORA_FLEET_NAME";

struct FleetMember {
    std::string Name;
    std::string Server;
    int Port = 4999;
    int EcrLogNo = 1;
};

// A table file with the columns Name, Server, Port and EcrLogNo. Raises
// tillora::Error naming the file (and its line) when it does not load, and
// for a name used twice or one that cannot name a folder.
std::vector<FleetMember> LoadFleet(const std::string& path);

struct FleetRun {
    std::string Program;              // tillora-cli itself
    std::vector<std::string> Args;    // the command line without --fleet and --jobs
    std::vector<std::string> Outputs; // values in Args that name an output, made per register
    int Jobs = 4;
    // Given to each run in its environment, never in its arguments.
    std::optional<std::string> Password;
    bool Json = false; // the summary as one JSON document
};

// The arguments of one register's run: its connection first, each output
// made its own (a folder gets the register's name below it, a file the name
// before its extension).
std::vector<std::string> MemberArgs(const FleetRun& run, const FleetMember& member);

// Members that share a server: the same address, however the fleet file
// writes it (127.0.0.1, 127.1), and the same port. A server serves one tool at
// a time and refuses a newcomer busy after a wait, so they run one after
// another whatever --jobs says; different servers run at once.
struct ServerTurns {
    std::string Server;               // "ADDRESS:PORT", the address as the link reads it
    std::vector<std::size_t> Members; // indexes into the fleet, in its order
};

// The fleet's members by server, the servers in the order of their first member.
std::vector<ServerTurns> GroupByServer(const std::vector<FleetMember>& fleet);

// Runs the fleet and prints the summary on `out` (a table, or JSON); 0 when
// every register succeeded, 1 otherwise. Up to run.Jobs servers are served at
// once, each by one run at a time; the summary names the servers whose
// members took turns.
int RunFleet(const FleetRun& run, const std::vector<FleetMember>& fleet, std::ostream& out);

} // namespace tillora
