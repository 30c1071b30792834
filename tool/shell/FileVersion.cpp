/*
 * Parses a four-part dotted version and formats it as "v" followed by the parts. The program's own
 * version comes from TILLORA_VERSION, which the build defines.
 */
#include "tool/shell/FileVersion.h"

#include <array>
#include <charconv>

#include <fmt/format.h>

#ifndef TILLORA_VERSION
#error "TILLORA_VERSION must be defined by the build"
#endif

namespace tillora {

bool TrsFileVersion::LoadVersion(std::string_view versionText) {
    // Cleared first, so every failing return leaves all four parts at 0.
    ClearVersion();
    std::array<std::uint16_t, 4> parts{};
    const char* p = versionText.data();
    const char* end = p + versionText.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            if (p == end || *p != '.')
                return false;
            ++p;
        }
        // Each part must start with a digit, so "1..2.3.4" fails here.
        if (p == end || *p < '0' || *p > '9')
            return false;
        auto [next, ec] = std::from_chars(p, end, parts[i]);
        // A part above 65535 makes from_chars report out of range, and the text fails.
        if (ec != std::errc())
            return false;
        p = next;
    }
    // Trailing text, such as a fifth part, fails.
    if (p != end)
        return false;
    Major = parts[0];
    Minor = parts[1];
    Release = parts[2];
    Build = parts[3];
    return true;
}

void TrsFileVersion::ClearVersion() {
    Major = Minor = Release = Build = 0;
}

std::string TrsFileVersion::Text() const {
    return fmt::format("v{}.{}.{}.{}", Major, Minor, Release, Build);
}

std::string GetFileVersionText(std::string_view versionText) {
    TrsFileVersion version;
    version.LoadVersion(versionText);
    return version.Text();
}

std::string GetFileVersionText() {
    return GetFileVersionText(TILLORA_VERSION);
}

} // namespace tillora
