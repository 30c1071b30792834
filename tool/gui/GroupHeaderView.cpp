/*
 * Draws a horizontal header on two levels when any visible column carries a group title under
 * kGroupTitleRole. sectionSizeFromContents doubles each section's height, and paintSection draws
 * the column's title in the lower part and its group's cell in the upper part. A group cell spans
 * the neighbouring columns, in visual order, that share its group title; GroupSpan finds them.
 * Every column in the span paints the whole cell clipped to its own section. With no group titles,
 * sizes and painting are QHeaderView's own.
 */
#include "tool/gui/GroupHeaderView.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace tillora {

TGroupHeaderView::TGroupHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setDefaultAlignment(Qt::AlignCenter);
    // Both levels follow every column change.
    connect(this, &QHeaderView::sectionResized, viewport(), qOverload<>(&QWidget::update));
    connect(this, &QHeaderView::sectionMoved, viewport(), qOverload<>(&QWidget::update));
}

QString TGroupHeaderView::GroupOf(int logicalIndex) const {
    // Without a model there are no groups.
    if (model() == nullptr)
        return {};
    return model()->headerData(logicalIndex, orientation(), kGroupTitleRole).toString();
}

bool TGroupHeaderView::HasGroups() const {
    if (model() == nullptr)
        return false;
    // Only shown columns count: a group title on hidden columns alone leaves a one-line header.
    for (int i = 0; i < count(); ++i)
        if (!isSectionHidden(i) && !GroupOf(i).isEmpty())
            return true;
    return false;
}

// With groups: one line for the group and one for the column title below it
// (the columns are as wide as their titles). The header's size hint is the
// largest of its sections', so it follows.
QSize TGroupHeaderView::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // Example: a base height of 24 becomes 48, a line for each level.
    if (HasGroups())
        size.setHeight(size.height() * 2);
    return size;
}

std::pair<int, int> TGroupHeaderView::GroupSpan(int logicalIndex) const {
    const QString group = GroupOf(logicalIndex);
    int first = visualIndex(logicalIndex);
    int last = first;
    // Neighbours are walked in visual order, since moved sections change who is next to whom.
    // Hidden sections count as part of the group, so a hidden column between two of one group does
    // not split its cell; a logical index below 0 ends the walk.
    auto same = [&](int visual) {
        const int logical = this->logicalIndex(visual);
        return logical >= 0 && (isSectionHidden(logical) || GroupOf(logical) == group);
    };
    while (first > 0 && same(first - 1))
        --first;
    while (last < count() - 1 && same(last + 1))
        ++last;
    // Hidden sections at the ends take no room: skip them.
    while (first < last && isSectionHidden(this->logicalIndex(first)))
        ++first;
    while (last > first && isSectionHidden(this->logicalIndex(last)))
        --last;
    return {this->logicalIndex(first), this->logicalIndex(last)};
}

void TGroupHeaderView::PaintCell(QPainter* painter, const QRect& rect, const QString& text,
                                 int logicalIndex,
                                 QStyleOptionHeader::SectionPosition position) const {
    QStyleOptionHeader option;
    initStyleOption(&option);
    // Starts from the header's style and this section's state, then sets the rect, text and
    // position for the cell being drawn.
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    option.text = text;
    option.textAlignment = Qt::AlignCenter;
    option.position = position;
    // No sort arrow in these cells: the text is centred over the whole cell.
    option.sortIndicator = QStyleOptionHeader::None;
    painter->save();
    // CE_HeaderSection draws only the section's frame and background; the text is drawn after it,
    // wrapped, with 2 pixels of margin on each side.
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    painter->setPen(option.palette.color(QPalette::ButtonText));
    painter->drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextWordWrap, text);
    painter->restore();
}

void TGroupHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid())
        return;
    if (!HasGroups()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const QString title = model()->headerData(logicalIndex, orientation()).toString();
    const QString group = GroupOf(logicalIndex);
    // A column without a group takes both lines with its title.
    if (group.isEmpty()) {
        PaintCell(painter, rect, title, logicalIndex, QStyleOptionHeader::Middle);
        return;
    }
    // The group gets the upper part and the title the rest. Example: height 48 with a font height
    // of 16 gives a group part of 16 and a title part of 32.
    const int groupHeight = (rect.height() - fontMetrics().height()) / 2;
    PaintCell(
        painter,
        QRect(rect.left(), rect.top() + groupHeight, rect.width(), rect.height() - groupHeight),
        title, logicalIndex, QStyleOptionHeader::Middle);
    // The group cell spans its columns; each of them paints the whole cell, so
    // that any part of it repaints alike.
    const auto [first, last] = GroupSpan(logicalIndex);
    // The span's ends in viewport coordinates; the cell can reach well beyond this section's rect.
    const int left = sectionViewportPosition(first);
    const int right = sectionViewportPosition(last) + sectionSize(last);
    painter->save();
    // Clipping to this section's upper part makes each column paint only its own share of the
    // common cell.
    painter->setClipRect(rect.adjusted(0, 0, 0, -(rect.height() - groupHeight)));
    PaintCell(painter, QRect(left, rect.top(), right - left, groupHeight), group, logicalIndex,
              QStyleOptionHeader::Middle);
    painter->restore();
}

} // namespace tillora
