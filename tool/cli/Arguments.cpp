/*
 * Parses or checks texts from tillora-cli's command line, with each function independent of the
 * others. They check the shape of an IPv4 address and split a "N=VALUE" setting. They also find
 * the server password in a file or the environment, and drop from the arguments the options that a
 * fleet supplies to each register's run.
 */
#include "tool/cli/Arguments.h"

#include "tool/data/Error.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>

namespace tillora {

bool IsDottedAddress(std::string_view text) {
    int groups = 0;
    for (;;) {
        const std::size_t dot = text.find('.');
        const std::string_view group = text.substr(0, dot);
        if (group.empty() || group.size() > 3 ||
            group.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        ++groups;
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return groups == 4;
}

// Splits at the first '=', so the value may contain '=': "3=a=b" gives (3, "a=b"). "3=" gives (3,
// ""), while "0=x" and "x" give nothing.
std::optional<std::pair<std::int64_t, std::string>> ParseSetting(std::string_view text) {
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::int64_t> number = ParseInteger(text.substr(0, eq));
    if (!number || *number < 1)
        return std::nullopt;
    return std::pair{*number, std::string(text.substr(eq + 1))};
}

std::optional<std::string> PasswordOutOfSight(const std::string& passwordFile) {
    if (passwordFile.empty()) {
        const char* fromEnvironment = std::getenv(kPasswordVariable);
        return fromEnvironment ? std::optional<std::string>(fromEnvironment) : std::nullopt;
    }
    // The file is read in binary and only its first line is taken. A CRLF line end therefore
    // leaves a '\r', which is removed next.
    std::ifstream file(passwordFile, std::ios::binary);
    std::string line;
    if (!file || !std::getline(file, line))
        throw Error("--password-file: cannot read " + passwordFile);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        throw Error("--password-file: the first line of " + passwordFile + " is empty");
    return line;
}

// Drops argv[0] and every taken option. The separate form "--ecr 5" drops both tokens; the joined
// form "--ecr=5" drops one. A token matches by prefix only when '=' follows the option name. For
// that reason, "--password-file=x" matches "--password-file", not "--password".
std::vector<std::string> FleetArgs(int argc, const char* const* argv) {
    static const std::array<std::string_view, 7> kTaken{
        "--fleet", "--jobs", "--server", "--port", "--ecr", "--password", "--password-file"};
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto taken = std::find_if(kTaken.begin(), kTaken.end(), [&](std::string_view t) {
            return arg == t ||
                   (arg.size() > t.size() && arg.substr(0, t.size()) == t && arg[t.size()] == '=');
        });
        if (taken == kTaken.end())
            args.emplace_back(arg);
        else if (arg == *taken)
            ++i; // its value
    }
    return args;
}

} // namespace tillora
