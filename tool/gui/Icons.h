#pragma once
// The images of the window: the desktop's icon theme where it has the icon,
// else the tool's own drawing of it, so that no button is ever blank.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/pages/PageDescription.h"
#endif

#include <QIcon>

#include <string_view>

namespace tillora {

// The icon named `name` in the desktop's theme (freedesktop.org icon names),
// or the built-in image of the same name.
QIcon ThemeIcon(std::string_view name);

// The name of the icon of a page's command: its own, else its role's.
std::string_view ActionIconName(const PageAction& action);

// The program's icon: a small cash register.
QIcon AppIcon();
// The image of a page's "Menu" button.
QIcon MenuIcon();

} // namespace tillora
