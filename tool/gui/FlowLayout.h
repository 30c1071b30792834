#pragma once
// A layout that places its widgets in a row, left to right, and goes on in a
// new row when the width runs out: a page's tool bars stay whole, each with
// all of its buttons, in a window of any width.
#include <QLayout>
#include <QList>

namespace tillora {

class TFlowLayout final : public QLayout {
public:
    explicit TFlowLayout(QWidget* parent = nullptr);
    ~TFlowLayout() override;

    // Puts `widget` at `index` (the end when out of range).
    void insertWidget(int index, QWidget* widget);

    // QLayout.
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (only measures when `place` is false);
    // returns the height used.
    int Arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> items_;
};

} // namespace tillora
