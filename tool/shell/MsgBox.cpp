/*
 * Turns a message request into what a box needs: the icon and flag of its kind, read from a table
 * indexed by kind (none and 0 outside it), the OR of all flags, and the caption or the application
 * title.
 */
#include "tool/shell/MsgBox.h"

#include <array>

namespace tillora {

namespace {

struct KindInfo {
    MsgIcon Icon;
    std::uint32_t Flag;
};

// Indexed by MsgKind.
constexpr std::array<KindInfo, 4> kKinds{{
    {MsgIcon::Warning, 0x30},
    {MsgIcon::Error, 0x10},
    {MsgIcon::Information, 0x40},
    {MsgIcon::Question, 0x20},
}};

KindInfo Kind(int kind) {
    if (kind < 0 || kind >= static_cast<int>(kKinds.size()))
        return {MsgIcon::None, 0};
    return kKinds[static_cast<std::size_t>(kind)];
}

} // namespace

MsgIcon MsgBoxIcon(int kind) {
    return Kind(kind).Icon;
}

std::uint32_t MsgBoxIconFlag(int kind) {
    return Kind(kind).Flag;
}

std::uint32_t MsgBoxFlags(const MsgBoxRequest& request) {
    // E.g. kMbYesNo with mkQuestion and no extra flags: 4|0x2000|0x20 = 0x2024.
    return request.Buttons | request.ExtraFlags | kMbTaskModal | MsgBoxIconFlag(request.Kind);
}

std::string MsgBoxCaption(const MsgBoxRequest& request, std::string_view appTitle) {
    return request.Caption.empty() ? std::string(appTitle) : request.Caption;
}

} // namespace tillora
