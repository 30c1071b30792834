/*
 * Sizes a table view's columns to their contents and gives the spare width to one left-aligned
 * text column. On each model reset, Fit runs Measure and then Spread. Measure computes a natural
 * width for each column from its title, sampled cells and field size, and picks the stretch
 * column. Spread applies those widths, putting the user's dragged widths (kept by field name in
 * chosen_) in their place. The spreading_ flag keeps Spread's own resizes from being recorded as
 * user choices. A viewport resize reruns only Spread.
 */
#include "tool/gui/ColumnFit.h"

#include "tool/gui/GroupHeaderView.h"
#include "tool/gui/MemTableModel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace tillora {

namespace {

// Rows measured at each end of a long table: enough to see its widths
// without walking 30,000 rows.
constexpr int kSampleRows = 300;
// The longest text field that is measured by the size it may hold.
constexpr int kMostMeasuredSize = 40;
// Room around a cell's or a title's text.
constexpr int kCellPadding = 14;

} // namespace

TColumnFit::TColumnFit(QTableView& grid, TMemTableModel& model)
    : QObject(&grid), grid_(grid), model_(model) {
    viewport_ = grid_.viewport();
    viewport_->installEventFilter(this);
    connect(&model_, &TMemTableModel::tableReset, this, &TColumnFit::Fit);
    // Records a width the user dragged, keyed by field name, because that is how Spread looks
    // chosen widths up.
    connect(grid_.horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int /*old*/, int width) {
                const std::vector<ColumnDef>& columns = model_.Columns();
                if (spreading_ || column < 0 || column >= static_cast<int>(columns.size()) ||
                    width <= 0)
                    return;
                chosen_[columns[static_cast<std::size_t>(column)].FieldName] = width;
            });
}

void TColumnFit::SetChosenWidths(std::map<std::string, int> widths) {
    chosen_ = std::move(widths);
    // Before the first Measure there are no natural widths, so the chosen widths wait for the next
    // Fit.
    if (!natural_.empty())
        Spread();
}

int TColumnFit::NaturalWidth(int column) const {
    return column >= 0 && column < static_cast<int>(natural_.size())
               ? natural_[static_cast<std::size_t>(column)]
               : 0;
}

void TColumnFit::Fit() {
    Measure();
    Spread();
}

void TColumnFit::Measure() {
    const std::vector<ColumnDef>& columns = model_.Columns();
    const MemTable& table = model_.Table();
    QHeaderView* header = grid_.horizontalHeader();
    const QFontMetrics titles(header->font());
    const int margin = 2 * grid_.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    natural_.assign(columns.size(), 0);
    stretch_ = -1;
    int widestText = 0;
    const int rows = model_.rowCount();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnDef& def = columns[i];
        const int column = static_cast<int>(i);
        // A column that is only read is as wide as what it shows; one that is
        // typed into keeps at least the width the page gives it.
        const bool shownOnly = def.ReadOnly && rows > 0;
        // Start from the larger of the page's width and the title's width plus header margins and
        // padding. A shown-only column drops the page's width.
        int width = std::max(shownOnly ? 0 : def.Width,
                             titles.horizontalAdvance(QString::fromStdString(def.Title)) + margin +
                                 kCellPadding);
        const QVariant fontData = model_.ColumnFont(column);
        const QFont font = fontData.isValid() ? fontData.value<QFont>() : grid_.font();
        const QFontMetrics cells(font);
        auto measure = [&](int row) {
            const QString text = model_.index(row, column).data().toString();
            width = std::max(width, cells.horizontalAdvance(text) + kCellPadding);
        };
        for (int row = 0; row < std::min(rows, kSampleRows); ++row)
            measure(row);
        // The tail starts no earlier than kSampleRows, so no row is measured twice. With 500 rows,
        // rows 0 to 299 and then 300 to 499 are read; with 1000 rows, 0 to 299 and then 700 to
        // 999.
        for (int row = std::max(kSampleRows, rows - kSampleRows); row < rows; ++row)
            measure(row);
        const int field = table.FindField(def.FieldName);
        if (field >= 0 && table.FieldDefAt(field).Type == FieldType::String && def.Visible) {
            const int size = table.FieldDefAt(field).Size;
            // A text field of up to 40 characters gets room for that many '0' glyphs; for example,
            // size 10 reserves the width of "0000000000".
            if (!shownOnly && size > 0 && size <= kMostMeasuredSize)
                width = std::max(width, QFontMetrics(font).horizontalAdvance(QString(size, '0')) +
                                            kCellPadding);
            // The widest text that reads left to right takes the spare width.
            const int weight = size == 0 ? kMostMeasuredSize + 1 : size;
            if (def.Alignment == ColumnAlignment::Left && weight > widestText) {
                widestText = weight;
                stretch_ = column;
            }
        }
        natural_[i] = width;
    }
    // A group title spans its columns: the last of them takes what it lacks.
    for (std::size_t first = 0; first < columns.size();) {
        std::size_t last = first;
        const std::string& group = columns[first].GroupTitle;
        // Neighbouring columns with the same non-empty group title form one group; a column with
        // an empty title is a group of one.
        while (last + 1 < columns.size() && !group.empty() && columns[last + 1].GroupTitle == group)
            ++last;
        if (!group.empty()) {
            int span = 0;
            std::size_t shown = last + 1;
            for (std::size_t i = first; i <= last; ++i)
                if (columns[i].Visible) {
                    span += natural_[i];
                    shown = i;
                }
            const int needed =
                titles.horizontalAdvance(QString::fromStdString(group)) + margin + kCellPadding;
            // shown stays past last when no column of the group is visible, and then nothing is
            // widened. Example: visible widths of 60 and 50 under a title needing 140 give the
            // later column 30 more.
            if (shown <= last && span < needed)
                natural_[shown] += needed - span;
        }
        first = last + 1;
    }
}

void TColumnFit::Spread() {
    const std::vector<ColumnDef>& columns = model_.Columns();
    std::vector<int> widths = natural_;
    bool stretchChosen = false;
    for (std::size_t i = 0; i < widths.size() && i < columns.size(); ++i)
        if (const auto chosen = chosen_.find(columns[i].FieldName); chosen != chosen_.end()) {
            widths[i] = chosen->second;
            // If the stretch column has a chosen width, the user has sized it, so no spare width
            // is added.
            stretchChosen = stretchChosen || static_cast<int>(i) == stretch_;
        }
    int used = 0;
    for (std::size_t i = 0; i < widths.size(); ++i)
        if (!grid_.isColumnHidden(static_cast<int>(i)))
            used += widths[i];
    // The spare is the viewport width minus the visible columns, never below zero. For example, a
    // 900 px viewport with 700 px used adds 200 px.
    const int spare = stretchChosen ? 0 : std::max(0, grid_.viewport()->width() - used);
    spreading_ = true;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const int column = static_cast<int>(i);
        // stretch_ is -1 when no column qualified, and then no column gets the spare.
        grid_.setColumnWidth(column, widths[i] + (column == stretch_ ? spare : 0));
    }
    spreading_ = false;
}

bool TColumnFit::eventFilter(QObject* watched, QEvent* event) {
    // The viewport as it was when watched: the grid may be going away.
    if (event->type() == QEvent::Resize && watched == viewport_ && !natural_.empty())
        Spread();
    return QObject::eventFilter(watched, event);
}

} // namespace tillora
