/*
 * A one-column tree lists pages under bold group headings and reports the index of the page the
 * user moves to. Page items carry their index under kIndexRole, and headings carry their group
 * under kGroupRole. Heading finds or creates a group's heading on demand, so pages can be added in
 * any order. Clear, AddPage and SetCurrent block signals, so only a user's move emits pageChosen.
 */
#include "tool/gui/PageList.h"

#include <QHeaderView>
#include <QSignalBlocker>

namespace tillora {

namespace {

// Page items carry only the index role and headings only the group role, which is how the two are
// told apart.
constexpr int kIndexRole = Qt::UserRole;
constexpr int kGroupRole = Qt::UserRole + 1;

QString GroupTitle(PageGroup group) {
    switch (group) {
    case PageGroup::Programming:
        return QStringLiteral("Programming");
    case PageGroup::Settings:
        return QStringLiteral("Settings");
    case PageGroup::Reports:
        return QStringLiteral("Reports");
    }
    return {};
}

} // namespace

TPageList::TPageList(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("lvPages");
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(12);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Headings have no index role, so moving onto one emits nothing.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr && item->data(0, kIndexRole).isValid())
            emit pageChosen(item->data(0, kIndexRole).toInt());
    });
}

void TPageList::Clear() {
    const QSignalBlocker blocker(this);
    clear();
}

// Searches the top-level items linearly. A group seen for the first time gets a new heading at the
// end, so headings appear in the order their first page was added.
QTreeWidgetItem* TPageList::Heading(PageGroup group) {
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->data(0, kGroupRole).toInt() == static_cast<int>(group))
            return topLevelItem(i);
    auto* heading = new QTreeWidgetItem(this, {GroupTitle(group)});
    heading->setData(0, kGroupRole, static_cast<int>(group));
    // Only ItemIsEnabled is set, so a heading cannot be selected.
    heading->setFlags(Qt::ItemIsEnabled);
    QFont bold = heading->font(0);
    bold.setBold(true);
    heading->setFont(0, bold);
    heading->setExpanded(true);
    return heading;
}

void TPageList::AddPage(PageGroup group, const QString& title, int index) {
    const QSignalBlocker blocker(this);
    auto* item = new QTreeWidgetItem(Heading(group), {title});
    item->setData(0, kIndexRole, index);
    item->setToolTip(0, title);
    Heading(group)->setExpanded(true);
    // sizeHint depends on the items, so layouts are told to ask for it again.
    updateGeometry();
}

void TPageList::SetCurrent(int index) {
    const QSignalBlocker blocker(this);
    // Walks every item, headings included, and stops at the first page with that index. An unknown
    // index leaves the current item as it is.
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it)
        if ((*it)->data(0, kIndexRole).isValid() && (*it)->data(0, kIndexRole).toInt() == index) {
            setCurrentItem(*it);
            return;
        }
}

QSize TPageList::sizeHint() const {
    int width = 0;
    // Takes the widest of each item's right edge and column 0's hint plus indentation. Two frame
    // widths and 8 pixels are added, with a floor of 160; for example, 120 + 2 + 8 = 130 becomes
    // 160.
    for (QTreeWidgetItemIterator it(const_cast<TPageList*>(this)); *it != nullptr; ++it) {
        const QModelIndex index = indexFromItem(*it);
        width = std::max(width, visualRect(index).right() + 1);
        width = std::max(width, sizeHintForColumn(0) + indentation());
    }
    return {std::max(width + 2 * frameWidth() + 8, 160), QTreeWidget::sizeHint().height()};
}

} // namespace tillora
