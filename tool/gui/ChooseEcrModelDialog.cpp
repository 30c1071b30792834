/*
 * Builds the dialog for picking an ECR model from a list that the caller fills. ChooseModel
 * converts between the caller's 1-based index and the list's 0-based rows and runs the dialog
 * modally. OK and a double-click both go through btnOKClick, which lets ModelDialogOk decide
 * whether to accept, cancel or stay open. ModelDialogOk may use ask_ to put a question first.
 */
#include "tool/gui/ChooseEcrModelDialog.h"

#include "tool/shell/ChooseEcrModel.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tillora {

TfmChooseEcrModel::TfmChooseEcrModel(MsgBoxFunction ask, QWidget* parent)
    : QDialog(parent), ask_(std::move(ask)) {
    setWindowTitle(QString::fromUtf8(kChooseEcrModelCaption.data(),
                                     static_cast<qsizetype>(kChooseEcrModelCaption.size())));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    lstEcrModels = new QListWidget(this);
    lstEcrModels->setObjectName("lstEcrModels");
    QFont font = lstEcrModels->font();
    font.setBold(true);
    font.setPointSize(10);
    lstEcrModels->setFont(font);
    connect(lstEcrModels, &QListWidget::itemDoubleClicked, this, [this] { btnOKClick(); });

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName("BitBtn2");
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstEcrModels);
    layout->addLayout(buttons);
    resize(206, 227);
}

int TfmChooseEcrModel::ChooseModel(int& index) {
    // The starting index is kept because btnOKClick hands it to ModelDialogOk together with the
    // current row.
    InitialIndex = index;
    // Index 1 selects row 0; an index of 0 gives row -1, which leaves no row current.
    lstEcrModels->setCurrentRow(index - 1);
    const int result = exec();
    if (result == QDialog::Accepted)
        index = lstEcrModels->currentRow() + 1;
    return result;
}

void TfmChooseEcrModel::btnOKClick() {
    switch (ModelDialogOk(InitialIndex, lstEcrModels->currentRow(), ask_)) {
    case ModelDialogStep::CloseWithOk:
        accept();
        break;
    case ModelDialogStep::CloseWithCancel:
        reject();
        break;
    case ModelDialogStep::StayOpen:
        break;
    }
}

} // namespace tillora
