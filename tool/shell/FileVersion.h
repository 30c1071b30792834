#pragma once
// The program's version numbers. They come from the build (the project
// version plus a build number), not from a file resource.
#include <cstdint>
#include <string>
#include <string_view>

namespace tillora {

class TrsFileVersion {
public:
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Release = 0;
    std::uint16_t Build = 0;

    // Reads "major.minor.release.build", four decimal numbers of 0..65535.
    // On any other text all four numbers are 0 and the result is false.
    bool LoadVersion(std::string_view versionText);
    void ClearVersion();

    // "v" and the four numbers joined by ".", e.g. "v1.0.0.0".
    std::string Text() const;
};

// The version text of the given version, "v0.0.0.0" when it does not read.
std::string GetFileVersionText(std::string_view versionText);

// The version text of this program.
std::string GetFileVersionText();

} // namespace tillora
