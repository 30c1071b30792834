// Command-line texts as a user or a script types them: the key lists of
// --rows and --plu, the N=V settings of `set`, dotted addresses, and the
// arguments (NUL-separated here) that a fleet passes on to each register.
#include "fuzz/FuzzTarget.h"
#include "tool/cli/Arguments.h"
#include "tool/data/Error.h"
#include "tool/shell/KeyList.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void KeyList(std::string_view text) {
    using namespace tillora;
    try {
        const std::vector<KeyRange> list = ParseKeyList(text);
        for (const KeyRange& range : list) {
            if (range.First < 0 || range.Last < range.First)
                std::abort();
            if (!InKeyList(list, range.First) || !InKeyList(list, range.Last))
                std::abort();
        }
    } catch (const Error&) {
        // refused with a message naming the part
    }
}

void Fleet(std::string_view text) {
    std::vector<std::string> parts{"tillora-cli"};
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& part : parts)
        argv.push_back(part.c_str());
    const std::vector<std::string> args =
        tillora::FleetArgs(static_cast<int>(argv.size()), argv.data());
    if (args.size() >= argv.size())
        std::abort();
    // What the fleet gives each register never reaches it from the user's line.
    static const std::array<std::string_view, 5> kTaken{"--fleet", "--jobs", "--server", "--port",
                                                        "--ecr"};
    for (const std::string& arg : args)
        for (std::string_view taken : kTaken)
            if (arg == taken || arg.starts_with(std::string(taken) + "="))
                std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    KeyList(text);
    if (const auto setting = tillora::ParseSetting(text); setting && setting->first < 1)
        std::abort();
    if (tillora::IsDottedAddress(text) &&
        (std::count(text.begin(), text.end(), '.') != 3 || text.size() > 15))
        std::abort();
    Fleet(text);
    return 0;
}
