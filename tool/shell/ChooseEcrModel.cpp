#include "tool/shell/ChooseEcrModel.h"

#include "tool/shell/ModelList.h"

namespace tillora {

MsgBoxRequest ChangeModelQuestion() {
    return {"Are you sure you want to change ECR model ?", mkQuestion, kMbYesNo, {}, 0};
}

ModelDialogStep ModelDialogOk(int initialIndex, int selectedRow, const MsgBoxFunction& ask) {
    // Without a row of the list selected there is nothing to change to.
    if (selectedRow == initialIndex - 1 || selectedRow < 0 ||
        selectedRow >= static_cast<int>(ModelList.size()))
        return ModelDialogStep::CloseWithCancel;
    return ask(ChangeModelQuestion()) == kIdYes ? ModelDialogStep::CloseWithOk
                                                : ModelDialogStep::StayOpen;
}

} // namespace tillora
