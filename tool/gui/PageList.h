#pragma once
// The list of the model's pages beside the page itself: every page in sight at
// once, under the heading of its group, one click or arrow key away.
#ifndef Q_MOC_RUN
#include "tool/pages/PageInfo.h"
#endif

#include <QTreeWidget>

namespace tillora {

class TPageList : public QTreeWidget {
    Q_OBJECT
public:
    explicit TPageList(QWidget* parent = nullptr);

    void Clear();
    // Adds a page under its group's heading; `index` is its place in the page control.
    void AddPage(PageGroup group, const QString& title, int index);
    // Selects the page at `index` without announcing it.
    void SetCurrent(int index);

    QSize sizeHint() const override;

signals:
    void pageChosen(int index);

private:
    QTreeWidgetItem* Heading(PageGroup group);
};

} // namespace tillora
