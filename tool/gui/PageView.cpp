/*
 * Shows one page's in-memory table in an editable grid with command bars, a popup menu, and
 * optional filter, sort, side and body widgets, and turns grid input into table calls. The grid
 * reads the table through TMemTableModel and TGridProxy. The view's callbacks on the model map
 * view rows to posted rows, so notes, read-only state, marks and unwritten state come from the
 * page. Page actions are rebuilt into QActions whenever the page's description changes. RunAction
 * commits typing, copies the grid selection into the page as bookmarks, runs the command through a
 * RegisterSession and records it in the edit journal by role. following_ keeps the two-way sync
 * between the table's current row and the grid's current index from looping.
 */
#include "tool/gui/PageView.h"

#include "common/Cp1251.h"
#include "tool/exchange/FilterFields.h"
#include "tool/gui/ColumnFit.h"
#include "tool/gui/FilterBar.h"
#include "tool/gui/FlowLayout.h"
#include "tool/gui/FrozenColumn.h"
#include "tool/gui/GridProxy.h"
#include "tool/gui/GroupHeaderView.h"
#include "tool/gui/Icons.h"
#include "tool/gui/MemTableModel.h"
#include "tool/session/RegisterSession.h"

#include <fmt/format.h>

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tillora {

namespace {

constexpr const char* kDeleteRecordQuestion = "Delete record?";
// The least width the chart beside a grid starts with.
constexpr int kLeastChart = 280;
// Shown after a command when the page reports that its last read kept the earlier rows.
constexpr const char* kKeptRowsNote =
    "The read did not end: the page shows the rows it held before, and nothing of what the "
    "ECR sent.";

// A tool bar of commands: each button shows its image and its caption.
void SetupCommandBar(QToolBar* bar) {
    bar->setIconSize(QSize(20, 20));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

// The first division of a grid and the chart beside it, once their splitter
// is shown: the grid as wide as its columns, as far as the chart keeps room
// for its labels; a grid of many columns scrolls.
class TBesideSizes final : public QObject {
public:
    // Parented to the splitter, so it is deleted with it; gridWidth is called only at the first
    // Show.
    TBesideSizes(QSplitter& splitter, std::function<int()> gridWidth)
        : QObject(&splitter), splitter_(splitter), gridWidth_(std::move(gridWidth)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the splitter's first Show is handled, so later shows keep whatever division the
        // user dragged.
        if (event->type() == QEvent::Show && watched == &splitter_ && !done_) {
            done_ = true;
            const int total = splitter_.width() - splitter_.handleWidth();
            // The grid gets its natural width but at most the larger of half the total and the
            // total less kLeastChart. With total 1000 the cap is max(500, 720) = 720, so a
            // 400-wide grid leaves the chart 600. With total 400 the cap is 200, so the chart
            // keeps at least half.
            const int grid = std::min(gridWidth_(), std::max(total / 2, total - kLeastChart));
            splitter_.setSizes({grid, total - grid});
        }
        // The event still reaches the splitter.
        return QObject::eventFilter(watched, event);
    }

private:
    QSplitter& splitter_;
    std::function<int()> gridWidth_;
    bool done_ = false;
};

} // namespace

// ---- TDBGrid ----

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent) {
    setHorizontalHeader(new TGroupHeaderView(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Any key press starts editing the current cell.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Every row has the same height, so that 30,000 rows cost nothing to lay out.
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are the font height plus 6 pixels tall, and the row header is at least two "M"s wide.
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("MM")));
    rows->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
}

// Writes the open editor's value to the model and closes it. Does nothing when no cell is being
// edited.
void TDBGrid::CommitEditor() {
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TDBGrid::DiscardEditor() {
    if (state() != QAbstractItemView::EditingState)
        return;
    // The RevertModelCache hint closes the editor without writing its text to the model.
    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    // While a cell editor is open, Escape stays the editor's. With no editor, it asks for the row
    // to be cancelled.
    if (event->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState) {
        emit cancelRequested();
        event->accept();
        return;
    }
    // A plain Down on the last row asks for a new row instead of moving; with modifiers, Down
    // keeps its usual meaning.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && model() &&
        currentIndex().isValid() && currentIndex().row() == model()->rowCount() - 1) {
        emit appendRequested();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// ---- TPageView ----

TPageView::TPageView(TfrmBaseFrame& page, Services services, QWidget* parent)
    : QWidget(parent), page_(page), services_(std::move(services)) {
    model_ = new TMemTableModel(page_.MemTable, this);
    ConnectModelToPage();
    journal_ = std::make_unique<EditJournal>(page_.MemTable);

    BuildCommandBars();
    popup_ = new QMenu(this);
    popup_->setObjectName("PopupMenu");

    BuildGrid();
    LayOut();

    // Columns and actions are built before FollowTable puts the grid on the table's current row.
    Rebuild();
    FollowTable();
    // Actions may change while one of them runs: rebuild afterwards.
    page_.OnDescriptionChanged = [this] {
        // Queued, so that Rebuild, which deletes and recreates the actions, runs only after the
        // action that changed the description has returned.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Rebuild();
                emit descriptionChanged();
            },
            Qt::QueuedConnection);
    };
}

// What the grid shows of each row besides its values, as the page says.
void TPageView::ConnectModelToPage() {
    model_->OnError = [this](const std::string& message) {
        if (services_.ShowError)
            services_.ShowError(message);
    };
    // Each callback gets a view row, which may count a row being inserted. PostedRow turns it into
    // a page row or -1; the inserting row gets no note and no hint, and is not read-only.
    model_->RowNote = [this](int viewRow) {
        const int row = PostedRow(viewRow);
        return row < 0 ? std::string() : page_.RowNote(row);
    };
    model_->RowReadOnly = [this](int viewRow) {
        const int row = PostedRow(viewRow);
        return row >= 0 && page_.RowReadOnly(row);
    };
    model_->CellHint = [this](int viewRow, int field) {
        const int row = PostedRow(viewRow);
        return row < 0 ? std::string() : page_.CellHint(row, field);
    };
    model_->RowMark = [this](int viewRow) {
        const int row = PostedRow(viewRow);
        const MemTable& table = page_.MemTable;
        if (marks_.empty() || row < 0 || table.FieldCount() == 0)
            return std::string();
        // Marks are keyed by the first field's text, converted from CP1251 to UTF-8. An empty map,
        // a table with no fields or the inserting row give no mark.
        const auto mark = marks_.find(cp1251::ToUtf8(table.RowValue(row, 0).AsText()));
        return mark == marks_.end() ? std::string() : mark->second;
    };
    model_->RowUnwritten = [this](int viewRow) {
        const int row = PostedRow(viewRow);
        // Only pages with a register place show unwritten rows, and there a row being inserted
        // always counts as unwritten.
        return place_.has_value() && (row < 0 || RowUnwritten(row));
    };
}

void TPageView::BuildCommandBars() {
    barsHost_ = new QWidget(this);
    bars_ = new TFlowLayout(barsHost_);
    bars_->setContentsMargins(0, 0, 0, 0);
    bars_->setSpacing(2);
    auto* toolBar1 = new QToolBar(barsHost_);
    toolBar1->setObjectName("ToolBar1");
    SetupCommandBar(toolBar1);
    menuButton_ = new QToolButton(toolBar1);
    menuButton_->setObjectName("ToolButton1");
    // Alt+M opens the page's command menu.
    menuButton_->setText(QStringLiteral("&Menu"));
    menuButton_->setToolTip(QStringLiteral("Command menu"));
    menuButton_->setIcon(MenuIcon());
    menuButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar1->addWidget(menuButton_);
    bars_->addWidget(toolBar1);
    connect(menuButton_, &QToolButton::clicked, this, [this] { acPopUpClick(menuButton_); });
}

void TPageView::BuildGrid() {
    grid_ = new TDBGrid(this);
    grid_->setObjectName("DBG");
    proxy_ = new TGridProxy(*model_, this);
    grid_->setModel(proxy_);
    // Extended selection only when the page allows several selected rows.
    grid_->setSelectionMode(page_.MultiSelect() ? QAbstractItemView::ExtendedSelection
                                                : QAbstractItemView::SingleSelection);
    fit_ = new TColumnFit(*grid_, *model_);
    frozen_ = new TFrozenColumn(*grid_);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup_->popup(grid_->viewport()->mapToGlobal(pos)); });
    connect(grid_, &TDBGrid::cancelRequested, this, &TPageView::CancelRow);
    connect(grid_, &TDBGrid::appendRequested, this, &TPageView::AppendRow);
    // Grid row moves drive the table through OnGridRowChanged, and table moves drive the grid
    // through FollowTable.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TPageView::OnGridRowChanged);
    connect(model_, &TMemTableModel::tableCurrentChanged, this, &TPageView::FollowTable);
    connect(model_, &TMemTableModel::tableReset, this, &TPageView::RestoreSelection);
    // A reset drops every row mark; SetRowMarks must be called again to show them.
    connect(model_, &TMemTableModel::tableReset, this, [this] { marks_.clear(); });
    // The page's selection is taken from the grid when a command starts; a
    // selection the user changed since then is the grid's alone.
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // following_ and the model's Changing flag exclude selection changes made by this view or
        // during a model change.
        if (!following_ && !model_->Changing())
            page_.Selection().clear();
    });
}

// The bars, the note of a cancelled read, the filter bar and the grid.
void TPageView::LayOut() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(barsHost_);
    cancelNote_ = new QLabel(QString::fromUtf8(kKeptRowsNote), this);
    cancelNote_->setObjectName("CancelNote");
    cancelNote_->setWordWrap(true);
    cancelNote_->setContentsMargins(6, 4, 6, 4);
    cancelNote_->setStyleSheet(QStringLiteral("background: #fff3c4;"));
    cancelNote_->hide();
    layout->addWidget(cancelNote_);
    // Only grid-layout pages get sorting, and they get a filter bar only when FilterFields finds
    // any field.
    if (page_.Layout() == PageLayout::Grid) {
        if (std::vector<FilterField> fields = FilterFields(page_.MemTable, page_.Columns());
            !fields.empty()) {
            filterBar_ = new TFilterBar(page_.MemTable, std::move(fields), *proxy_, this);
            filterBar_->setObjectName("FilterBar");
            layout->addWidget(filterBar_);
        }
        SetUpOrder();
    }
    // Stretch 1, so the grid takes the column's spare height.
    layout->addWidget(grid_, 1);
}

TPageView::~TPageView() {
    // Cleared so the page cannot call back into a destroyed view.
    page_.OnDescriptionChanged = nullptr;
    // The grid outlives this object's members (QWidget deletes it later)
    // and may still ask the model, as a window's hiding does: it gets no
    // answer from them.
    model_->OnError = nullptr;
    model_->RowNote = nullptr;
    model_->RowReadOnly = nullptr;
    model_->CellHint = nullptr;
    model_->RowMark = nullptr;
    model_->RowUnwritten = nullptr;
}

void TPageView::SetUpOrder() {
    QHeaderView* titles = grid_->horizontalHeader();
    titles->setSortIndicatorShown(false);
    titles->setSectionsClickable(true);
    connect(titles, &QHeaderView::sectionClicked, this, [this, titles](int column) {
        // An open edit is committed first. On multi-select pages, an open row is then posted or
        // cancelled, and a failure there ignores the click.
        FinishTyping();
        if (Table().Editing() && !SyncSelection())
            return;
        proxy_->ClickColumn(column);
        // A SortColumn below zero means no column sort and hides the indicator.
        titles->setSortIndicatorShown(proxy_->SortColumn() >= 0);
        if (proxy_->SortColumn() >= 0)
            titles->setSortIndicator(proxy_->SortColumn(), proxy_->Order());
        // The grid row of the current table row changes with the order, so the grid is moved back
        // onto it.
        FollowTable();
    });
    // The header's right-click menu holds one action, which returns to the page's own order.
    titles->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* pageOrder = new QAction(QStringLiteral("The page's order"), titles);
    pageOrder->setObjectName("acPageOrder");
    connect(pageOrder, &QAction::triggered, this, [this, titles] {
        proxy_->ShowPageOrder();
        titles->setSortIndicatorShown(false);
        FollowTable();
    });
    titles->addAction(pageOrder);
}

QModelIndex TPageView::GridIndex(int tableRow, int column) const {
    const int row = proxy_->GridRow(tableRow);
    // Gives an invalid index when the table row has no grid row.
    return row < 0 ? QModelIndex() : proxy_->index(row, column);
}

void TPageView::SetRegisterPlace(const RegisterPlace& place) {
    // Only pages that remember register rows take a place. The baseline is marked stale and is
    // read again on first use through RecallBaseline.
    if (!RemembersRegisterRows(page_))
        return;
    place_ = place;
    baselineStale_ = true;
    grid_->viewport()->update();
}

void TPageView::TakeBaseline() {
    if (!place_)
        return;
    // The current table becomes the baseline, so no row counts as unwritten right afterwards. Both
    // the cells and the row header are repainted.
    baseline_.Take(Table());
    baselineStale_ = false;
    grid_->viewport()->update();
    grid_->verticalHeader()->viewport()->update();
}

bool TPageView::RowUnwritten(int row) {
    if (!place_)
        return false;
    // Reads the stale baseline on first use, then compares this row with it.
    RecallBaseline();
    return baseline_.Differs(Table(), row);
}

void TPageView::RecallBaseline() {
    if (baselineStale_) {
        baselineStale_ = false;
        baseline_.Recall(*place_, Table());
    }
}

int TPageView::UnwrittenRowCount() {
    if (!place_)
        return 0;
    int count = 0;
    // RowUnwritten runs once per row, but RecallBaseline reads the baseline at most once, since it
    // clears the stale flag.
    for (int row = 0; row < Table().RecordCount(); ++row)
        count += RowUnwritten(row) ? 1 : 0;
    return count;
}

int TPageView::RegisterRowCount() {
    if (!place_)
        return 0;
    RecallBaseline();
    return baseline_.Count();
}

std::string TPageView::UnsavedWork() {
    // No table file, an inactive table or a Tag of zero give an empty string, meaning no unsaved
    // work.
    if (!page_.HasTableFile() || !Table().Active() || Table().Tag() == 0)
        return {};
    if (!place_)
        return "changes not saved";
    const int rows = UnwrittenRowCount();
    if (rows == 0)
        return {};
    // For example, 1 gives "1 changed row not written to the ECR", and 3 gives "3 changed rows
    // ...".
    return fmt::format("{} changed row{} not written to the ECR", rows, rows == 1 ? "" : "s");
}

void TPageView::Undo() {
    FinishTyping();
    grid_->DiscardEditor();
    // Journal errors are shown through ShowError, not thrown.
    Guard([this] { journal_->Undo(); });
}

void TPageView::Redo() {
    FinishTyping();
    grid_->DiscardEditor();
    Guard([this] { journal_->Redo(); });
}

int TPageView::PostedRow(int viewRow) const {
    // View rows count a row being inserted; the page's rows are the posted ones.
    const MemTable& table = page_.MemTable;
    // With an insert at view row 3, view row 3 gives -1, view row 5 gives 4 and view row 2 stays
    // 2.
    if (table.State() != TableState::Insert)
        return viewRow;
    const int inserting = table.ViewCurrentRow();
    if (viewRow == inserting)
        return -1;
    return viewRow - (viewRow > inserting ? 1 : 0);
}

void TPageView::SetRowMarks(std::map<std::string, std::string> marks) {
    marks_ = std::move(marks);
    grid_->viewport()->update();
}

void TPageView::SetBody(QWidget* body) {
    auto* column = qobject_cast<QVBoxLayout*>(layout());
    // The previous body is deleted. A null body brings the grid back into view.
    if (body_ != nullptr) {
        column->removeWidget(body_);
        delete body_;
    }
    body_ = body;
    grid_->setVisible(body_ == nullptr);
    if (body_ != nullptr) {
        body_->setParent(this);
        column->addWidget(body_, 1);
    }
}

void TPageView::SetBeside(QWidget* side) {
    auto* column = qobject_cast<QVBoxLayout*>(layout());
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("ReportSplitter");
    // The grid moves into a new horizontal splitter at its old place in the column; replaceWidget
    // returns the old layout item, which is deleted here.
    delete column->replaceWidget(grid_, splitter); // the grid's old place in the column
    splitter->addWidget(grid_);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    // Divided when first shown, at the splitter's real width.
    splitter->installEventFilter(new TBesideSizes(*splitter, [this] { return GridWidth(); }));
}

int TPageView::GridWidth() const {
    const QHeaderView* rows = grid_->verticalHeader();
    // Row header, vertical scroll bar, both frames and 16 pixels, plus each visible column's
    // natural width. For example, 30 + 17 + 2 + 16 = 65, and with columns of 100 and 80 the result
    // is 245.
    int width = std::max(rows->sizeHint().width(), rows->minimumWidth()) +
                grid_->verticalScrollBar()->sizeHint().width() + 2 * grid_->frameWidth() + 16;
    for (int column = 0; column < model_->columnCount(); ++column)
        width += grid_->isColumnHidden(column) ? 0 : fit_->NaturalWidth(column);
    return width;
}

void TPageView::SetBelow(QWidget* below) {
    below->setParent(this);
    // Added at the end of the column with no stretch, below the grid or body.
    qobject_cast<QVBoxLayout*>(layout())->addWidget(below);
}

void TPageView::FitColumns() {
    fit_->Fit();
    frozen_->Update();
}

QAction* TPageView::AddViewAction(const QString& name, const QString& caption,
                                  std::string_view icon, const std::function<void()>& handler) {
    // ViewBar is created on first use and survives BuildActions, which deletes only the page's
    // group bars.
    auto* bar = barsHost_->findChild<QToolBar*>("ViewBar", Qt::FindDirectChildrenOnly);
    if (bar == nullptr) {
        bar = new QToolBar(barsHost_);
        bar->setObjectName("ViewBar");
        SetupCommandBar(bar);
        bars_->addWidget(bar);
    }
    // A child of the bar, not of the view: the page's actions are rebuilt
    // from the view's own children.
    auto* action = new QAction(ThemeIcon(icon), caption, bar);
    action->setObjectName(name);
    // The handler runs inside Guard, so its exceptions are shown as errors.
    connect(action, &QAction::triggered, this, [this, handler] { Guard(handler); });
    bar->addAction(action);
    ChainBarButtons();
    return action;
}

void TPageView::Rebuild() {
    ApplyColumns();
    BuildActions();
}

void TPageView::ApplyColumns() {
    model_->SetColumns(page_.Columns());
    model_->SetEditAllowed(page_.Permissions().Edit);
    const std::vector<ColumnDef>& columns = model_->Columns();
    // Grid columns are taken to match the model's column definitions by position.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int column = static_cast<int>(i);
        grid_->setColumnHidden(column, !columns[i].Visible);
    }
    FitColumns();
}

void TPageView::BuildActions() {
    popup_->clear();
    // Removes the page's group bars and every QAction owned directly by the view. View actions
    // belong to ViewBar and are kept.
    for (QToolBar* bar : barsHost_->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (bar->objectName() != QLatin1String("ToolBar1") &&
            bar->objectName() != QLatin1String("ViewBar"))
            delete bar;
    for (QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        delete action;

    // Holds one bar per ToolBarGroup, in the order each group first appears.
    std::vector<std::pair<std::string, QToolBar*>> groups;
    const std::vector<PageAction>& actions = page_.Actions();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const PageAction& def = actions[i];
        auto* action = new QAction(QString::fromStdString(def.Caption), this);
        action->setObjectName(QString::fromStdString(def.Name));
        action->setToolTip(QString::fromStdString(def.Hint.empty() ? def.Caption : def.Hint));
        action->setStatusTip(action->toolTip());
        action->setEnabled(def.Enabled);
        action->setIcon(ThemeIcon(ActionIconName(def)));
        // By index: the page's list stays while this action exists.
        connect(action, &QAction::triggered, this, [this, i] {
            // The index is checked against the current list, which may have shrunk since this
            // action was built.
            if (i < page_.Actions().size())
                RunAction(page_.Actions()[i]);
        });
        if (def.InMenu) {
            // A separator is never put at the top of an empty menu.
            if (def.SeparatorBefore && !popup_->isEmpty())
                popup_->addSeparator();
            popup_->addAction(action);
        }
        if (def.OnToolBar) {
            auto found = std::find_if(groups.begin(), groups.end(),
                                      [&](const auto& g) { return g.first == def.ToolBarGroup; });
            if (found == groups.end()) {
                auto* bar = new QToolBar(barsHost_);
                bar->setObjectName(QString::fromStdString("ToolBar_" + def.ToolBarGroup));
                SetupCommandBar(bar);
                // Before the view's own bar, which stays last.
                bars_->insertWidget(bars_->indexOf(barsHost_->findChild<QToolBar*>(
                                        "ViewBar", Qt::FindDirectChildrenOnly)),
                                    bar);
                groups.emplace_back(def.ToolBarGroup, bar);
                found = groups.end() - 1;
            }
            // A bar separator is never put before a bar's first action.
            if (def.BarSeparatorBefore && !found->second->actions().isEmpty())
                found->second->addSeparator();
            found->second->addAction(action);
        }
    }
    ChainBarButtons();
}

void TPageView::ChainBarButtons() {
    // Tab goes from the "Menu" button through every command button, in the
    // order they are shown, and then on to the grid, as the bars are rebuilt.
    QWidget* previous = menuButton_;
    for (int i = 0; i < bars_->count(); ++i) {
        auto* bar = qobject_cast<QToolBar*>(bars_->itemAt(i)->widget());
        // Skips ToolBar1, which holds the menu button itself.
        if (bar == nullptr || bar == menuButton_->parentWidget())
            continue;
        for (QAction* action : bar->actions()) {
            QWidget* button = bar->widgetForAction(action);
            if (button == nullptr || action->isSeparator())
                continue;
            // Every command button becomes reachable by Tab; separators and actions without a
            // button are skipped.
            button->setFocusPolicy(Qt::TabFocus);
            QWidget::setTabOrder(previous, button);
            previous = button;
        }
    }
}

void TPageView::acPopUpClick(QWidget* control) {
    // Opens the menu under the control's bottom-left corner.
    popup_->popup(control->mapToGlobal(QPoint(0, control->height())));
}

void TPageView::Guard(const std::function<void()>& call) {
    // Only std::exception is caught. Without ShowError, the error is dropped.
    try {
        call();
    } catch (const std::exception& error) {
        if (services_.ShowError)
            services_.ShowError(error.what());
    }
}

void TPageView::RunAction(const PageAction& action) {
    FinishTyping();
    // On multi-select pages, a failed post of the open row stops the command.
    if (!SyncSelection())
        return;
    // A copy: the handler may change the page's list of actions.
    const PageAction command = action;
    // The note is hidden before each command and shown again only if this read also kept the old
    // rows.
    cancelNote_->hide();
    if (beforeCommand_)
        beforeCommand_(command);
    const ActionRole role = command.Role;
    CommandEnd end;
    // Pages that remember the register's rows have their place; the others need none.
    RegisterSession session(page_, place_.value_or(RegisterPlace{}));
    // An exception from the session ends the command as Failed, with its message stored and shown.
    const auto run = [&] {
        try {
            const VerbResult result = session.Run(command);
            switch (result.How) {
            case VerbResult::Ended::Done:
                break;
            case VerbResult::Ended::Refused:
                end.Ended = CommandEnd::How::Refused;
                break;
            case VerbResult::Ended::Cancelled:
                end.Ended = CommandEnd::How::Cancelled;
                break;
            }
            end.Remembered = result.Remembered;
            end.NotRemembered = result.NotRemembered;
        } catch (const std::exception& error) {
            end.Ended = CommandEnd::How::Failed;
            end.Error = error.what();
            if (services_.ShowError)
                services_.ShowError(error.what());
        }
    };
    if (role == ActionRole::ReadAll) {
        // A page replaced by a read is one step to undo, as an import is.
        journal_->RecordWhole(run);
    } else {
        // What any other command does to the rows is the register's, not an edit.
        journal_->Pause();
        run();
        journal_->Resume();
        if (role != ActionRole::WriteAll && role != ActionRole::WriteSelected &&
            role != ActionRole::WriteCurrent)
            journal_->Clear();
    }
    if (afterCommand_)
        Guard([&] { afterCommand_(command, end); });
    if (page_.LastReadKeptRows() && Table().Active() && !Table().IsEmpty())
        cancelNote_->show();
}

void TPageView::FinishTyping() {
    grid_->CommitEditor();
}

bool TPageView::SyncSelection() {
    if (!page_.MultiSelect())
        return true;
    MemTable& table = Table();
    std::vector<int> rows;
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows())
        rows.push_back(proxy_->TableRow(index.row()));
    // Sorted, so the insert adjustment and the bookmark walk go in row order.
    std::sort(rows.begin(), rows.end());
    if (table.Editing()) {
        // The selection is read from posted rows.
        const bool inserting = table.State() == TableState::Insert;
        const int insertRow = table.ViewCurrentRow();
        try {
            if (table.Modified()) {
                table.Post();
                rows.clear(); // the rows may have moved: only the current one is certain
                // RecNo is 1-based, so the single posted row becomes RecNo() - 1.
                rows.push_back(table.RecNo() - 1);
            } else {
                table.Cancel();
                if (inserting) {
                    // Cancelling an insert removes that row, and later rows move up. With the
                    // insert at row 2, rows {1, 2, 4} become {1, 3}.
                    std::erase(rows, insertRow);
                    for (int& row : rows)
                        row -= row > insertRow ? 1 : 0;
                }
            }
        } catch (const std::exception& error) {
            if (services_.ShowError)
                services_.ShowError(error.what());
            return false;
        }
    }
    std::vector<Bookmark>& selection = page_.Selection();
    selection.clear();
    if (rows.empty() || !table.Active())
        return true;
    // Walking the rows moves the table's cursor, so the current bookmark is kept and gone back to.
    // The model stays quiet, so the grid does not follow each step; a zero bookmark is not gone
    // back to.
    const Bookmark keep = table.GetBookmark();
    model_->SetQuiet(true);
    for (int row : rows) {
        // Rows outside the table, such as -1 from TableRow, are skipped.
        if (row < 0 || row >= table.RecordCount())
            continue;
        table.SetRecNo(row + 1);
        selection.push_back(table.GetBookmark());
    }
    if (keep != 0)
        table.GotoBookmark(keep);
    model_->SetQuiet(false);
    return true;
}

std::vector<int> TPageView::RowsOf(const std::vector<Bookmark>& bookmarks) {
    std::vector<int> rows;
    MemTable& table = Table();
    // Gives no rows while a row is being edited or the table is inactive.
    if (bookmarks.empty() || table.Editing() || !table.Active())
        return rows;
    const Bookmark keep = table.GetBookmark();
    model_->SetQuiet(true);
    for (Bookmark bookmark : bookmarks) {
        table.GotoBookmark(bookmark);
        rows.push_back(table.RecNo() - 1);
    }
    if (keep != 0)
        table.GotoBookmark(keep);
    model_->SetQuiet(false);
    return rows;
}

void TPageView::RestoreSelection() {
    // Rows that are still there stay selected (a command that changed rows in
    // place); rows that went are forgotten.
    std::vector<Bookmark>& selection = page_.Selection();
    std::erase_if(selection, [this](Bookmark b) { return !Table().BookmarkValid(b); });
    const std::vector<int> rows = RowsOf(selection);
    FollowTable();
    if (rows.empty())
        return;
    QItemSelection restored;
    const int lastColumn = model_->columnCount() - 1;
    // Rows with no grid row, such as filtered-out ones, are skipped. Each row is selected across
    // all columns.
    for (int row : rows)
        if (const int gridRow = proxy_->GridRow(row); gridRow >= 0)
            restored.select(proxy_->index(gridRow, 0), proxy_->index(gridRow, lastColumn));
    // following_ keeps the selectionChanged handler from clearing the page's selection.
    following_ = true;
    grid_->selectionModel()->select(restored, QItemSelectionModel::ClearAndSelect);
    following_ = false;
}

void TPageView::ClearSelection() {
    grid_->clearSelection();
    page_.Selection().clear();
}

void TPageView::FollowTable() {
    if (following_)
        return;
    const int row = Table().Active() ? proxy_->GridRow(Table().ViewCurrentRow()) : -1;
    if (row < 0 || row >= proxy_->rowCount())
        return;
    const QModelIndex current = grid_->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    int column = current.isValid() ? current.column() : 0;
    // Moves to the first visible column at or after the current one, but stops at the last column
    // even if it is hidden.
    while (column < model_->columnCount() - 1 && grid_->isColumnHidden(column))
        ++column;
    // Reached only when the model has no columns, as column 0 is then not below the count.
    if (column >= model_->columnCount())
        return;
    // following_ keeps OnGridRowChanged from moving the table back while the grid follows it.
    following_ = true;
    grid_->selectionModel()->setCurrentIndex(proxy_->index(row, column),
                                             QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    following_ = false;
    grid_->scrollTo(grid_->currentIndex());
}

void TPageView::OnGridRowChanged(const QModelIndex& current, const QModelIndex&) {
    if (following_ || model_->Changing() || !current.isValid() || !Table().Active())
        return;
    const int row = proxy_->TableRow(current.row());
    if (row < 0 || row == Table().ViewCurrentRow())
        return;
    // GoToRow fails while the table keeps a row in edit.
    if (!model_->GoToRow(row)) {
        // Back to the row that stays in edit, once the grid has finished
        // handling the click or key that moved it.
        QMetaObject::invokeMethod(this, &TPageView::FollowTable, Qt::QueuedConnection);
    }
}

// ---- the navigator's commands ----

void TPageView::GoToGridRow(int gridRow) {
    FinishTyping();
    // A grid row with no table row does nothing; Prior on the first row and Next past the last
    // arrive here that way.
    if (const int row = proxy_->TableRow(gridRow); row >= 0)
        model_->GoToRow(row);
}

void TPageView::First() {
    GoToGridRow(0);
}

void TPageView::Prior() {
    GoToGridRow(proxy_->GridRow(Table().ViewCurrentRow()) - 1);
}

void TPageView::Next() {
    GoToGridRow(proxy_->GridRow(Table().ViewCurrentRow()) + 1);
}

void TPageView::Last() {
    GoToGridRow(proxy_->rowCount() - 1);
}

void TPageView::InsertRow() {
    FinishTyping();
    Guard([this] {
        MemTable& table = Table();
        // An open row is posted if changed and cancelled if not, before the new row is inserted.
        if (table.Editing()) {
            if (table.Modified())
                table.Post();
            else
                table.Cancel();
        }
        table.Insert();
    });
    grid_->setFocus();
}

void TPageView::AppendRow() {
    MemTable& table = Table();
    // Needs the Append permission. An inserted row nobody has typed into is not followed by
    // another.
    if (!page_.Permissions().Append || (table.State() == TableState::Insert && !table.Modified()))
        return;
    FinishTyping();
    Guard([&table] {
        if (table.Editing())
            table.Post();
        table.Append();
    });
    grid_->setFocus();
}

void TPageView::DeleteRow() {
    FinishTyping();
    MemTable& table = Table();
    if (!table.Active() || table.ViewRowCount() == 0)
        return;
    // A row being inserted is dropped without asking.
    if (table.State() != TableState::Insert && services_.AskYesNo &&
        !services_.AskYesNo(kDeleteRecordQuestion))
        return;
    // The open editor is discarded, so its text is not written to the row being deleted.
    grid_->DiscardEditor();
    Guard([&table] { table.Delete(); });
}

void TPageView::EditRow() {
    FinishTyping();
    Guard([this] { Table().Edit(); });
    // Opens the cell editor only if the table actually entered edit.
    if (Table().Editing() && grid_->currentIndex().isValid())
        grid_->edit(grid_->currentIndex());
}

void TPageView::PostRow() {
    FinishTyping();
    if (Table().Editing())
        Guard([this] { Table().Post(); });
}

void TPageView::CancelRow() {
    grid_->DiscardEditor();
    if (Table().Editing())
        Guard([this] { Table().Cancel(); });
}

void TPageView::Refresh() {
    FinishTyping();
    // Only commits typing and repaints the grid; the table is not read again.
    grid_->viewport()->update();
}

} // namespace tillora
