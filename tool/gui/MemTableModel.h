#pragma once
// A Qt table model over a page's MemTable: one column per column the page
// declares, one row per view row of the table. Cells are shown in UTF-8 and
// typed text goes back in Windows-1251. A cell edit puts its row into edit
// state; the row is posted as a whole when the current row moves on
// (GoToRow) or on Post.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/data/MemTable.h"
#include "tool/pages/BaseFrame.h"
#endif

#include <QAbstractTableModel>

#include <functional>
#include <string>
#include <vector>

namespace tillora {

class TMemTableModel final : public QAbstractTableModel, private TableListener {
    Q_OBJECT
public:
    explicit TMemTableModel(MemTable& table, QObject* parent = nullptr);
    ~TMemTableModel() override;

    // The columns shown (set again when the page changes them).
    void SetColumns(std::vector<ColumnDef> columns);
    const std::vector<ColumnDef>& Columns() const { return columns_; }
    // Whether posted rows may be changed (a row being inserted always may).
    void SetEditAllowed(bool allowed) { editAllowed_ = allowed; }

    // Shows a refused change (a character the code page cannot hold, the
    // column's check, a value that does not convert, a refused post).
    std::function<void(const std::string& message)> OnError;

    // A note on a view row that the page treats apart (dimmed, the note as
    // its tooltip); empty for an ordinary row. May be unset.
    std::function<std::string(int viewRow)> RowNote;
    // Whether nothing on a view row can be typed. May be unset.
    std::function<bool(int viewRow)> RowReadOnly;
    // What may be typed into a cell, as its tooltip (after a row's note or
    // mark); empty for nothing. May be unset.
    std::function<std::string(int viewRow, int field)> CellHint;
    // A mark on a view row (a row that differs from the register's), shown
    // with a highlight and the mark as its tooltip; empty for none. May be unset.
    std::function<std::string(int viewRow)> RowMark;
    // Whether a view row is not in the register as shown (edited, imported
    // or loaded since the last read or write): tinted, with a mark in its
    // row title. May be unset.
    std::function<bool(int viewRow)> RowUnwritten;

    MemTable& Table() { return table_; }

    // While quiet, moves of the current row are not passed on (the view walks
    // the table to collect its selection).
    void SetQuiet(bool quiet) { quiet_ = quiet; }

    // Makes view row `row` the table's current row. A row being edited or
    // inserted is posted first when changed (cancelled otherwise); a refused
    // post is reported through OnError and leaves everything as it was.
    bool GoToRow(int row);

    // Between the begin and end of a structural change: the view's own
    // reactions to it (its current row moving away from a removed row) are
    // not the user's moves.
    bool Changing() const { return changing_; }

    // The font of a column's cells: the fixed-pitch font of texts typed for
    // the register, or none (the grid's own) for numbers and shown texts.
    QVariant ColumnFont(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The table's current row or its state changed.
    void tableCurrentChanged();
    void tableStateChanged();
    // All rows were replaced (display updates resumed, table opened or emptied).
    void tableReset();

private:
    void BeginReset() override;
    void EndReset() override;
    void BeginInsertRow(int row) override;
    void EndInsertRow() override;
    void BeginRemoveRow(int row) override;
    void EndRemoveRow() override;
    void BeginMoveRow(int from, int to) override;
    void EndMoveRow() override;
    void RowChanged(int row) override;
    void CurrentChanged() override;
    void StateChanged() override;

    QString CellText(int row, int column) const;
    // Repaints the row indicator of the old and the new current row.
    void UpdateIndicator();
    void Report(const std::exception& error) const;
    void Report(const std::string& message) const;

    MemTable& table_;
    std::vector<ColumnDef> columns_;
    std::vector<int> fields_; // the field of each column, -1 for none
    bool editAllowed_ = true;
    int rows_ = 0; // the row count the view has been told
    bool moveStarted_ = false;
    bool quiet_ = false;
    bool changing_ = false;
    int indicatorRow_ = -1;
};

// The text of a typed cell in the table's code page; raises tillora::Error
// naming the first character that Windows-1251 cannot hold.
std::string TypedTextToData(const QString& text);

} // namespace tillora
