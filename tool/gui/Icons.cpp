#include "tool/gui/Icons.h"

#include <QString>

namespace tillora {

QIcon ThemeIcon(std::string_view name) {
    const QString themeName = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    return QIcon::fromTheme(themeName, QIcon(QStringLiteral(":/icons/%1.svg").arg(themeName)));
}

std::string_view ActionIconName(const PageAction& action) {
    if (!action.Icon.empty())
        return action.Icon;
    switch (action.Role) {
    case ActionRole::ReadAll:
        return "tillora-read-all";
    case ActionRole::ReadSelected:
        return "tillora-read-selected";
    case ActionRole::ReadCurrent:
        return "tillora-read-current";
    case ActionRole::WriteAll:
        return "tillora-write-all";
    case ActionRole::WriteSelected:
        return "tillora-write-selected";
    case ActionRole::WriteCurrent:
        return "tillora-write-current";
    case ActionRole::DeleteAll:
        return "tillora-delete-all";
    case ActionRole::DeleteSelected:
        return "tillora-delete-selected";
    case ActionRole::DeleteCurrent:
        return "tillora-delete-current";
    case ActionRole::Report:
        return "tillora-report";
    case ActionRole::Other:
        break;
    }
    return "system-run";
}

QIcon AppIcon() {
    return ThemeIcon("tillora");
}

QIcon MenuIcon() {
    return ThemeIcon("open-menu");
}

} // namespace tillora
