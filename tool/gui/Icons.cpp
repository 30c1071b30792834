/*
 * Picks an icon name for each page command, and loads named images from the desktop's icon theme
 * with a bundled SVG resource as fallback. ActionIconName uses an action's own icon name first,
 * then the name its role has in a fixed table, and a generic name otherwise. The name it returns
 * is meant to be passed to ThemeIcon.
 */
#include "tool/gui/Icons.h"

#include <QString>

#include <algorithm>
#include <array>

namespace tillora {

namespace {

struct RoleIcon {
    ActionRole Role;
    std::string_view Name;
};

// The image of each kind of page command: what it does to which rows.
constexpr std::array<RoleIcon, 10> kRoleIcons{{
    {ActionRole::ReadAll, "tillora-read-all"},
    {ActionRole::ReadSelected, "tillora-read-selected"},
    {ActionRole::ReadCurrent, "tillora-read-current"},
    {ActionRole::WriteAll, "tillora-write-all"},
    {ActionRole::WriteSelected, "tillora-write-selected"},
    {ActionRole::WriteCurrent, "tillora-write-current"},
    {ActionRole::DeleteAll, "tillora-delete-all"},
    {ActionRole::DeleteSelected, "tillora-delete-selected"},
    {ActionRole::DeleteCurrent, "tillora-delete-current"},
    {ActionRole::Report, "tillora-report"},
}};

} // namespace

QIcon ThemeIcon(std::string_view name) {
    const QString themeName = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    // The fallback is the resource named after the icon, so "tillora-report" falls back to
    // ":/icons/tillora-report.svg".
    return QIcon::fromTheme(themeName, QIcon(QStringLiteral(":/icons/%1.svg").arg(themeName)));
}

std::string_view ActionIconName(const PageAction& action) {
    // This view refers to the action's own text, so it is only valid while `action` lives; the
    // table's names are literals and stay valid.
    if (!action.Icon.empty())
        return action.Icon;
    const auto found = std::find_if(kRoleIcons.begin(), kRoleIcons.end(),
                                    [&](const RoleIcon& row) { return row.Role == action.Role; });
    // A role missing from the table gets "system-run".
    return found != kRoleIcons.end() ? found->Name : "system-run";
}

QIcon AppIcon() {
    return ThemeIcon("tillora");
}

QIcon MenuIcon() {
    return ThemeIcon("open-menu");
}

} // namespace tillora
