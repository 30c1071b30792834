#pragma once
// The grid's column titles on two levels: a column with a group title shows
// its own title below one cell that spans its neighbours of the same group.
// Without any group title it is a plain one-line header.
#include <QHeaderView>

namespace tillora {

// The header data role that carries a column's group title.
inline constexpr int kGroupTitleRole = Qt::UserRole + 1;

class TGroupHeaderView final : public QHeaderView {
    Q_OBJECT
public:
    explicit TGroupHeaderView(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QString GroupOf(int logicalIndex) const;
    bool HasGroups() const;
    // The first and last visible neighbours of `logicalIndex` in its group.
    std::pair<int, int> GroupSpan(int logicalIndex) const;
    void PaintCell(QPainter* painter, const QRect& rect, const QString& text, int logicalIndex,
                   QStyleOptionHeader::SectionPosition position) const;
};

} // namespace tillora
