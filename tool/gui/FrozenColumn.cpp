/*
 * Keeps the grid's first visible column in sight by laying a second table view over the grid's
 * left edge once the grid is scrolled sideways. The second view shares the grid's model and
 * selection model. The constructor copies the grid's look and wires the signals. Update picks the
 * column and copies its width, then calls Place, which sizes the overlay and shows or hides it.
 * The grid's vertical scroll bar drives the overlay's and never the reverse. Wheel turns over the
 * overlay are passed on to the grid, and a new current cell makes KeepInSight scroll the grid left
 * until the cell is clear of the overlay.
 */
#include "tool/gui/FrozenColumn.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>

namespace tillora {

// The object is a child of the grid, so it is deleted with it; frozen_ is a child widget of the
// grid, drawn over its viewport.
TFrozenColumn::TFrozenColumn(QTableView& grid) : QObject(&grid), grid_(grid) {
    frozen_ = new QTableView(&grid_);
    frozen_->setObjectName("FrozenColumn");
    // Sharing the model and the selection model makes a row selected in either view selected in
    // both.
    frozen_->setModel(grid_.model());
    frozen_->setSelectionModel(grid_.selectionModel());
    // With no focus and no editing the overlay only shows cells and takes clicks: keys and edits
    // stay with the grid.
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setSelectionBehavior(grid_.selectionBehavior());
    frozen_->setSelectionMode(grid_.selectionMode());
    frozen_->setAlternatingRowColors(grid_.alternatingRowColors());
    frozen_->setWordWrap(false);
    frozen_->verticalHeader()->hide();
    // Fixed sections: the overlay's row heights and column width come from the grid through
    // Update, not from its own resizing.
    frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->horizontalHeader()->setHighlightSections(false);
    // No scroll bars of its own: its position is set from the grid's, and it is exactly one column
    // wide.
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollMode(grid_.verticalScrollMode());
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setStyleSheet(QStringLiteral("QTableView#FrozenColumn { border-right: 1px solid "
                                          "palette(mid); }"));
    // Hidden until Place finds the grid scrolled sideways.
    frozen_->hide();

    // The grid leads: the frozen column follows its rows, and a wheel turned
    // over the frozen column turns the grid. (Were the frozen column to lead
    // as well, its scroll range, stale while it is hidden, would pull the
    // grid back from rows beyond it.)
    QScrollBar* rows = grid_.verticalScrollBar();
    connect(rows, &QScrollBar::valueChanged, this, [this](int value) {
        QScrollBar* follower = frozen_->verticalScrollBar();
        // The overlay's range can lag behind the grid's. Raising its maximum first keeps setValue
        // from clamping: with the grid at 500 and a follower maximum of 300, the overlay would
        // stop at 300 and its rows would not line up.
        if (follower->maximum() < value)
            follower->setMaximum(value);
        follower->setValue(value);
    });
    // Lets eventFilter catch wheel events over the overlay's cells.
    frozen_->viewport()->installEventFilter(this);
    // The horizontal position alone decides whether the overlay shows, so Place runs on every
    // sideways scroll.
    connect(grid_.horizontalScrollBar(), &QScrollBar::valueChanged, this, &TFrozenColumn::Place);
    // A resized column may be the key column, whose width the overlay copies.
    connect(grid_.horizontalHeader(), &QHeaderView::sectionResized, this, &TFrozenColumn::Update);
    connect(grid_.horizontalHeader(), &QHeaderView::geometriesChanged, this, &TFrozenColumn::Place);
    QAbstractItemModel* model = grid_.model();
    connect(model, &QAbstractItemModel::modelReset, this, &TFrozenColumn::Update);
    connect(model, &QAbstractItemModel::columnsInserted, this, &TFrozenColumn::Update);
    // A click on the frozen key goes back to the key column in the grid.
    connect(frozen_, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        // Scrolling back to 0 makes Place hide the overlay, so the pressed key cell becomes
        // current in the grid itself.
        grid_.horizontalScrollBar()->setValue(0);
        grid_.setCurrentIndex(index);
        grid_.setFocus();
    });
    // After the grid has scrolled to its current cell: a cell the frozen
    // column covers is not in sight.
    connect(grid_.selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFrozenColumn::KeepInSight);
    // Resize and Show on the grid place the overlay again.
    grid_.installEventFilter(this);
    Update();
}

void TFrozenColumn::KeepInSight(const QModelIndex& current) {
    QScrollBar* bar = grid_.horizontalScrollBar();
    // There is nothing to do with no current cell or no key column, or when the current cell is in
    // the key column, which the overlay shows as it is.
    if (!current.isValid() || column_ < 0 || current.column() == column_)
        return;
    // covered is the overlay's width in viewport pixels from the viewport's left edge, so a cell
    // whose left lies below it is under the overlay.
    const int covered = grid_.columnWidth(column_);
    const bool perPixel = grid_.horizontalScrollMode() == QAbstractItemView::ScrollPerPixel;
    // Per-pixel scrolling steps back by the hidden width; per-item scrolling steps one column at a
    // time and measures again. Example: covered 80 and the cell's left at 30 give hidden 50, so
    // the bar goes from 200 to 150. The loop also stops at 0, where the overlay hides.
    while (bar->value() > 0 && grid_.visualRect(current).left() < covered) {
        const int hidden = covered - grid_.visualRect(current).left();
        bar->setValue(bar->value() - (perPixel ? hidden : 1));
    }
}

void TFrozenColumn::Update() {
    QAbstractItemModel* model = grid_.model();
    // column_ becomes the first column the grid does not hide, and every other column is hidden in
    // the overlay; it stays -1 when the model has no shown column.
    column_ = -1;
    for (int column = 0; column < model->columnCount(); ++column) {
        const bool shown = !grid_.isColumnHidden(column);
        if (shown && column_ < 0)
            column_ = column;
        frozen_->setColumnHidden(column, column != column_);
        if (column == column_)
            frozen_->setColumnWidth(column, grid_.columnWidth(column));
    }
    // The overlay's rows must be as tall as the grid's for the two views to line up row by row.
    frozen_->verticalHeader()->setDefaultSectionSize(grid_.verticalHeader()->defaultSectionSize());
    frozen_->horizontalHeader()->setFont(grid_.horizontalHeader()->font());
    Place();
}

void TFrozenColumn::Place() {
    const bool scrolled = grid_.horizontalScrollBar()->value() > 0;
    // The overlay shows only with a key column, a grid scrolled right and a grid on screen.
    if (column_ < 0 || !scrolled || !grid_.isVisible()) {
        frozen_->hide();
        return;
    }
    QHeaderView* header = grid_.horizontalHeader();
    // The same header height starts both views' rows at the same y.
    frozen_->horizontalHeader()->setFixedHeight(header->height());
    const int frame = grid_.frameWidth();
    // The overlay starts past the grid's frame and its row header, if shown, so it lies on the
    // viewport's left edge.
    const int left =
        frame + (grid_.verticalHeader()->isVisible() ? grid_.verticalHeader()->width() : 0);
    // One pixel more for the right border from the style sheet. The height covers the header and
    // the viewport but not the horizontal scroll bar.
    frozen_->setGeometry(left, frame, grid_.columnWidth(column_) + 1,
                         header->height() + grid_.viewport()->height());
    frozen_->verticalScrollBar()->setValue(grid_.verticalScrollBar()->value());
    frozen_->show();
    // Keeps the overlay above the grid's other child widgets, such as its viewport.
    frozen_->raise();
}

bool TFrozenColumn::eventFilter(QObject* watched, QEvent* event) {
    // The wheel event goes to the grid's viewport and is consumed, so the overlay never scrolls
    // itself; the grid's scroll then moves it through the valueChanged link.
    if (event->type() == QEvent::Wheel && watched == frozen_->viewport()) {
        QCoreApplication::sendEvent(grid_.viewport(), event);
        return true;
    }
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && watched == &grid_)
        Place();
    return QObject::eventFilter(watched, event);
}

} // namespace tillora
