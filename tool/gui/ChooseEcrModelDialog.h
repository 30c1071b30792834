#pragma once
// The model dialog: the list of ECR models, OK and Cancel.
#include "tool/shell/MsgBox.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace tillora {

class TfmChooseEcrModel final : public QDialog {
    Q_OBJECT
public:
    // `ask` shows the question before the model changes.
    explicit TfmChooseEcrModel(MsgBoxFunction ask, QWidget* parent = nullptr);

    // Shows the dialog over the 1-based model index; on OK the index is the
    // chosen model's. Returns the dialog's result. The caller fills the list.
    int ChooseModel(int& index);

    QListWidget* lstEcrModels = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* BitBtn2 = nullptr;
    int InitialIndex = 0;

private:
    void btnOKClick();

    MsgBoxFunction ask_;
};

} // namespace tillora
