#pragma once
// The data navigator under the pages: first, prior, next, last, insert,
// delete, edit, post, cancel and refresh for the current page's table.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/pages/BaseFrame.h"
#endif

#include <QPointer>
#include <QWidget>

#include <array>

class QToolButton;

namespace tillora {

class TPageView;

enum class NavigateBtn {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh
};

class TDBNavigator final : public QWidget {
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget* parent = nullptr);

    // Binds the navigator to a page's view (null: nothing bound).
    void SetView(TPageView* view);
    TPageView* View() const { return view_; }

    // Shows the insert, edit and delete buttons after what the page allows.
    void SetPermissions(const RowPermissions& permissions);

    QToolButton* Button(NavigateBtn button) const;

private:
    void Click(NavigateBtn button);
    void UpdateButtons();

    QPointer<TPageView> view_;
    std::array<QToolButton*, 10> buttons_{};
    QMetaObject::Connection stateConnection_;
    QMetaObject::Connection currentConnection_;
    QMetaObject::Connection resetConnection_;
};

} // namespace tillora
