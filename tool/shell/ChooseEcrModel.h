#pragma once
// What the model dialog does when its OK button is pressed.
#include "tool/shell/MsgBox.h"

#include <string_view>

namespace tillora {

inline constexpr std::string_view kChooseEcrModelCaption = "Choice of Ecr Model";

enum class ModelDialogStep { CloseWithCancel, CloseWithOk, StayOpen };

// The question before the model changes (question icon, Yes and No, the
// application title as caption).
MsgBoxRequest ChangeModelQuestion();

// The dialog was opened with the 1-based `initialIndex` and list row
// `selectedRow` (0-based) is selected. Choosing the current model closes the
// dialog with Cancel; another model is asked about with `ask`. When the result
// is CloseWithOk the new index is selectedRow + 1.
ModelDialogStep ModelDialogOk(int initialIndex, int selectedRow, const MsgBoxFunction& ask);

} // namespace tillora
