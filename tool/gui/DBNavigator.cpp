/*
 * Builds a row of ten auto-raised tool buttons from kButtons and sends each click to the matching
 * method of the bound TPageView. A button's index in kButtons is cast to NavigateBtn, so the table
 * and the enum must list the buttons in the same order. SetView connects three model signals to
 * UpdateButtons. UpdateButtons recomputes every button's enabled state from the table's activity,
 * editing flag, row count and current row. SetPermissions only shows or hides insert, edit and
 * delete, apart from that state.
 */
#include "tool/gui/DBNavigator.h"

#include "tool/gui/Icons.h"
#include "tool/gui/MemTableModel.h"
#include "tool/gui/PageView.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace tillora {

namespace {

// One button's object name, theme icon name and tooltip text.
struct ButtonInfo {
    const char* Name;
    const char* Icon; // a desktop icon name (Icons.h)
    const char* Hint;
};

// In button order.
constexpr std::array<ButtonInfo, 10> kButtons{{
    {"nbFirst", "go-first", "Първи запис"},
    {"nbPrior", "go-previous", "Предходен запис"},
    {"nbNext", "go-next", "Следващ запис"},
    {"nbLast", "go-last", "Последен запис"},
    {"nbInsert", "list-add", "Добавяне на запис"},
    {"nbDelete", "list-remove", "Изтриване на запис"},
    {"nbEdit", "document-edit", "Редактиране на запис"},
    {"nbPost", "dialog-ok", "Запис"},
    {"nbCancel", "dialog-cancel", "Отказ"},
    {"nbRefresh", "view-refresh", "Опресняване"},
}};

} // namespace

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent) {
    setObjectName("DBNavigator");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(1);
    // i serves at once as the NavigateBtn value, the index into buttons_ and the position in the
    // layout.
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(kButtons[i].Name);
        button->setIcon(ThemeIcon(kButtons[i].Icon));
        button->setIconSize(QSize(18, 18));
        button->setToolTip(QString::fromUtf8(kButtons[i].Hint));
        button->setAutoRaise(true);
        button->setMinimumSize(28, 24);
        connect(button, &QToolButton::clicked, this,
                [this, i] { Click(static_cast<NavigateBtn>(i)); });
        layout->addWidget(button);
        buttons_[i] = button;
    }
    // The stretch keeps the buttons packed at the left.
    layout->addStretch();
    // No view is bound yet, so this disables every button.
    UpdateButtons();
}

QToolButton* TDBNavigator::Button(NavigateBtn button) const {
    return buttons_[static_cast<std::size_t>(button)];
}

void TDBNavigator::SetView(TPageView* view) {
    // Drops the previous model's connections first, so an old model can no longer update the
    // buttons. On the first call these connections are empty and disconnecting them does nothing.
    disconnect(stateConnection_);
    disconnect(currentConnection_);
    disconnect(resetConnection_);
    view_ = view;
    if (view != nullptr) {
        TMemTableModel* model = view->Model();
        stateConnection_ =
            connect(model, &TMemTableModel::tableStateChanged, this, &TDBNavigator::UpdateButtons);
        currentConnection_ = connect(model, &TMemTableModel::tableCurrentChanged, this,
                                     &TDBNavigator::UpdateButtons);
        resetConnection_ =
            connect(model, &TMemTableModel::tableReset, this, &TDBNavigator::UpdateButtons);
    }
    UpdateButtons();
}

void TDBNavigator::SetPermissions(const RowPermissions& permissions) {
    Button(NavigateBtn::nbInsert)->setVisible(permissions.Append);
    Button(NavigateBtn::nbEdit)->setVisible(permissions.Edit);
    Button(NavigateBtn::nbDelete)->setVisible(permissions.Delete);
}

void TDBNavigator::Click(NavigateBtn button) {
    // view_ is a QPointer, so a deleted page view reads as null here and the click is ignored.
    TPageView* view = view_;
    if (view == nullptr)
        return;
    switch (button) {
    case NavigateBtn::nbFirst:
        view->First();
        break;
    case NavigateBtn::nbPrior:
        view->Prior();
        break;
    case NavigateBtn::nbNext:
        view->Next();
        break;
    case NavigateBtn::nbLast:
        view->Last();
        break;
    case NavigateBtn::nbInsert:
        view->InsertRow();
        break;
    case NavigateBtn::nbDelete:
        view->DeleteRow();
        break;
    case NavigateBtn::nbEdit:
        view->EditRow();
        break;
    case NavigateBtn::nbPost:
        view->PostRow();
        break;
    case NavigateBtn::nbCancel:
        view->CancelRow();
        break;
    case NavigateBtn::nbRefresh:
        view->Refresh();
        break;
    }
    // Refreshes after every action as well as on the model's own signals.
    UpdateButtons();
}

void TDBNavigator::UpdateButtons() {
    // With no view or an inactive table, the row count falls to zero and the current row to -1,
    // which disables all ten buttons.
    const MemTable* table = view_ != nullptr ? &view_->Table() : nullptr;
    const bool active = table != nullptr && table->Active();
    const bool editing = active && table->Editing();
    const int rows = active ? table->ViewRowCount() : 0;
    const int current = active ? table->ViewCurrentRow() : -1;
    // Back needs a row before the current one, forward a row after it. With 5 rows and current 0,
    // only Next and Last are enabled; with current 4, only First and Prior; with a single row,
    // none of the four.
    const bool canBack = active && rows > 0 && current > 0;
    const bool canForward = active && rows > 0 && current < rows - 1;
    Button(NavigateBtn::nbFirst)->setEnabled(canBack);
    Button(NavigateBtn::nbPrior)->setEnabled(canBack);
    Button(NavigateBtn::nbNext)->setEnabled(canForward);
    Button(NavigateBtn::nbLast)->setEnabled(canForward);
    Button(NavigateBtn::nbInsert)->setEnabled(active);
    Button(NavigateBtn::nbDelete)->setEnabled(active && rows > 0);
    // Edit is off while a row is already being edited, and Post and Cancel are on only then.
    Button(NavigateBtn::nbEdit)->setEnabled(active && rows > 0 && !editing);
    Button(NavigateBtn::nbPost)->setEnabled(editing);
    Button(NavigateBtn::nbCancel)->setEnabled(editing);
    Button(NavigateBtn::nbRefresh)->setEnabled(active);
}

} // namespace tillora
