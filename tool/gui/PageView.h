#pragma once
// The view of one page: its tool bar (the "Menu" button and the page's
// command buttons), its command menu (also the grid's context menu) and the
// grid over its MemTable. The grid edits a row as a whole and posts it when
// the user leaves the row or presses Post; a refused post shows the message
// and keeps the row in edit.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/exchange/EditJournal.h"
#include "tool/exchange/RowBaseline.h"
#include "tool/pages/BaseFrame.h"
#endif

#include <QTableView>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace tillora {

class TColumnFit;
class TFilterBar;
class TFlowLayout;
class TGridProxy;
class TFrozenColumn;
class TMemTableModel;

// The data-aware grid.
class TDBGrid final : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);

    // Hands the text of an open cell editor to the model and closes it.
    void CommitEditor();
    // Closes an open cell editor without taking its text.
    void DiscardEditor();

signals:
    void cancelRequested(); // Esc outside a cell editor
    void appendRequested(); // Down on the last row

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// How one of a page's commands ended.
struct CommandEnd {
    enum class How { Done, Refused, Cancelled, Failed };
    How Ended = How::Done;
    std::string Error; // Failed: the message, shown already
    // Done: whether the page's rows were remembered as the register's, and
    // why they could not be when that failed.
    bool Remembered = false;
    std::string NotRemembered;
};

class TPageView final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // Shows an error in the application's error box.
        std::function<void(const std::string& message)> ShowError;
        // A Yes/No question; true for Yes.
        std::function<bool(const std::string& question)> AskYesNo;
    };
    // Called around each of the page's commands.
    using CommandHook = std::function<void(const PageAction& action)>;
    using CommandEndHook = std::function<void(const PageAction& action, const CommandEnd& end)>;
    void SetCommandHooks(CommandHook before, CommandEndHook after) {
        beforeCommand_ = std::move(before);
        afterCommand_ = std::move(after);
    }

    TPageView(TfrmBaseFrame& page, Services services, QWidget* parent = nullptr);
    ~TPageView() override;

    TfrmBaseFrame& Page() { return page_; }
    MemTable& Table() { return page_.MemTable; }
    TDBGrid* DBG() const { return grid_; }
    TMemTableModel* Model() const { return model_; }
    // The grid's order and filter over the model.
    TGridProxy* Proxy() const { return proxy_; }
    // The grid's index of a table row (a view row of the model); invalid
    // when the filter hides it.
    QModelIndex GridIndex(int tableRow, int column) const;
    // The department and group filter; null on pages without such fields.
    TFilterBar* FilterBar() const { return filterBar_; }
    QMenu* PopupMenu() const { return popup_; }
    QToolButton* ToolButton1() const { return menuButton_; }

    // Finishes typing in the grid: the open cell editor's text goes into the
    // row (a refused text is shown). The row itself stays in edit.
    void FinishTyping();
    // Hands the grid's selected rows to the page as bookmarks. A row being
    // edited is posted first; false when that was refused (and shown).
    bool SyncSelection();
    void ClearSelection();

    // The navigator's commands; errors are shown, never raised.
    void First();
    void Prior();
    void Next();
    void Last();
    void InsertRow();
    // Down on the last row: a new row at the end, as a data-aware grid does.
    // Nothing when the page allows no appending or the last row is a new,
    // untouched one.
    void AppendRow();
    void DeleteRow();
    void EditRow();
    void PostRow();
    void CancelRow();
    void Refresh();

    // Shows `body` (owned by the view) in the grid's place: the view of a
    // page whose layout is not a table of rows. The grid stays, hidden.
    void SetBody(QWidget* body);
    QWidget* Body() const { return body_; }
    // Shows `side` (owned by the view) to the right of the grid, the two
    // divided by a splitter: a report's chart.
    void SetBeside(QWidget* side);
    // Shows `below` (owned by the view) under the grid: a report's totals.
    void SetBelow(QWidget* below);
    // Sizes the columns to their titles and contents again (after a change
    // of the titles' font); the grid does so itself when its rows change.
    void FitColumns();
    TColumnFit* ColumnFit() const { return fit_; }
    TFrozenColumn* FrozenColumn() const { return frozen_; }
    // Marks the rows whose key text (UTF-8) is in `marks`, each with its note,
    // until the table is filled again.
    void SetRowMarks(std::map<std::string, std::string> marks);

    // The register the page's rows are marked against: rows not in its
    // remembered state as the page shows them are marked until written.
    void SetRegisterPlace(const RegisterPlace& place);
    // The register now holds the page's rows (a whole read or write, or the
    // changed rows written): the marks go.
    void TakeBaseline();
    // Whether row `row` (table order) is marked as not written.
    bool RowUnwritten(int row);
    // The rows marked as not written; 0 where the page follows no register.
    int UnwrittenRowCount();
    // How many rows the register held at its last whole read or write, as
    // remembered; 0 when not known.
    int RegisterRowCount();
    // What the page holds that is neither in a file nor in the register,
    // changed since it was last saved, loaded, read or written (UTF-8), such
    // as "3 changed rows not written to the ECR"; empty for nothing.
    std::string UnsavedWork();

    // Undo and redo of the grid's edits (a refusal is shown).
    EditJournal& Journal() { return *journal_; }
    void Undo();
    void Redo();

    // Adds a command of the view's own (printing) to a tool bar of its own.
    // `icon` is a desktop icon name (Icons.h).
    QAction* AddViewAction(const QString& name, const QString& caption, std::string_view icon,
                           const std::function<void()>& handler);

    // Runs one of the page's actions as its button does.
    void RunAction(const PageAction& action);

signals:
    // Columns, actions or permissions of the page changed.
    void descriptionChanged();

private:
    // The parts the constructor builds, in order.
    void ConnectModelToPage();
    void BuildCommandBars();
    void BuildGrid();
    void LayOut();
    // The width that shows every column of the grid whole.
    int GridWidth() const;
    // The posted row of a view row, or -1 for the row being inserted.
    int PostedRow(int viewRow) const;
    // Makes grid row `gridRow` the table's current row.
    void GoToGridRow(int gridRow);
    void SetUpOrder();
    // The register's remembered rows, read when the place changed.
    void RecallBaseline();
    std::map<std::string, std::string> marks_;
    void Rebuild();
    void BuildActions();
    void ChainBarButtons();
    void ApplyColumns();
    void FollowTable();
    void RestoreSelection();
    // The view rows of posted rows, found without a visible move.
    std::vector<int> RowsOf(const std::vector<Bookmark>& bookmarks);
    void OnGridRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void acPopUpClick(QWidget* control);
    void Guard(const std::function<void()>& call);

    TfrmBaseFrame& page_;
    Services services_;
    CommandHook beforeCommand_;
    CommandEndHook afterCommand_;
    TMemTableModel* model_ = nullptr;
    TGridProxy* proxy_ = nullptr;
    TFilterBar* filterBar_ = nullptr;
    std::unique_ptr<EditJournal> journal_;
    RowBaseline baseline_;
    std::optional<RegisterPlace> place_; // none: the rows are not marked
    bool baselineStale_ = false;
    TDBGrid* grid_ = nullptr;
    TColumnFit* fit_ = nullptr;
    TFrozenColumn* frozen_ = nullptr;
    QMenu* popup_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    TFlowLayout* bars_ = nullptr;
    QWidget* barsHost_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* cancelNote_ = nullptr; // after a read that did not end and left the rows as they were
    bool following_ = false;
};

} // namespace tillora
