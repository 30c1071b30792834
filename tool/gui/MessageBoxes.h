#pragma once
// Message box requests shown with QMessageBox.
#include "tool/shell/MsgBox.h"

#include <string>

class QWidget;

namespace tillora {

// Shows the request over `parent` (icon by kind, Yes/No or OK, the caption or
// `appTitle`) and returns the code of the pressed button.
int ShowMessageBox(QWidget* parent, const MsgBoxRequest& request, const std::string& appTitle);

} // namespace tillora
