#pragma once
// What a view of a MemTable follows. Row numbers are view rows (see
// MemTable::ViewRowCount): the posted rows in table order with a row being
// inserted shown at its place. Each Begin... comes before the table changes
// and its End... after, so a view model can wrap them in Qt's
// begin.../end... calls. Nothing is reported while the table's controls are
// disabled; enabling them again reports one reset.
namespace tillora {

class TableListener {
public:
    virtual ~TableListener() = default;

    virtual void BeginReset() {}
    virtual void EndReset() {}
    virtual void BeginInsertRow(int /*row*/) {}
    virtual void EndInsertRow() {}
    virtual void BeginRemoveRow(int /*row*/) {}
    virtual void EndRemoveRow() {}
    // The row at `from` moves to `to`, its number once the move is done.
    // (Qt's beginMoveRows wants to + 1 as destination when to > from.)
    virtual void BeginMoveRow(int /*from*/, int /*to*/) {}
    virtual void EndMoveRow() {}
    virtual void RowChanged(int /*row*/) {}
    virtual void CurrentChanged() {}
    virtual void StateChanged() {}
};

} // namespace tillora
