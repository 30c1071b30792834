#pragma once
// The few images the tool draws itself (it ships no image files).
#include <QIcon>

namespace tillora {

// The program's icon: a small cash register.
QIcon AppIcon();
// The image of a page's "Menu" button.
QIcon MenuIcon();

} // namespace tillora
