/*
 * Presents a page's MemTable to Qt views and carries typed edits back into it. The table calls
 * this model as its listener. Each Begin/End pair brackets a structural change with the matching
 * Qt calls and keeps rows_, the count the view was told, in step. CurrentChanged and StateChanged
 * repaint the row indicator and pass signals on. data, headerData and flags read the table through
 * the column-to-field map built by SetColumns and through optional per-row callbacks. setData
 * converts text to Windows-1251, moves to the row with GoToRow and writes the field, leaving the
 * row in edit state.
 */
#include "tool/gui/MemTableModel.h"

#include <QColor>

#include "common/Cp1251.h"
#include "tool/data/Error.h"
#include "tool/gui/GroupHeaderView.h"
#include "tool/pages/PageSetup.h"

#include <QFont>
#include <QFontDatabase>

#include <fmt/format.h>

namespace tillora {

namespace {

constexpr const char* kUnwrittenNote = "Not written to the ECR since it was changed";
// The row title of an unwritten row that is not the current one.
const QString kUnwrittenTitle = QStringLiteral("\u2022");

// Built once on first use and shared by every model; the Monospace hint guides font matching
// toward a fixed-pitch face.
const QFont& DataFont() {
    static const QFont font = [] {
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setStyleHint(QFont::Monospace);
        return f;
    }();
    return font;
}

QString DataToText(const std::string& data) {
    return QString::fromStdString(cp1251::ToUtf8(data));
}

} // namespace

// Converts all or nothing. If any character has no Windows-1251 code, it throws, naming the first
// such character, or "?" when that character cannot be found.
std::string TypedTextToData(const QString& text) {
    const std::string utf8 = text.toStdString();
    if (std::optional<std::string> data = cp1251::FromUtf8(utf8))
        return *data;
    const std::string bad = cp1251::FirstUnmappable(utf8).value_or("?");
    throw Error(fmt::format("The character \"{}\" cannot be stored in the ECR: its code page "
                            "(Windows-1251) has no such character.",
                            bad));
}

TMemTableModel::TMemTableModel(MemTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
    // An inactive table shows zero rows. The model keeps a reference and registers as a listener
    // until its destructor removes it, so the table must outlive the model.
    rows_ = table_.Active() ? table_.ViewRowCount() : 0;
    table_.AddListener(this);
}

TMemTableModel::~TMemTableModel() {
    table_.RemoveListener(this);
}

// Each column's field index is resolved once by name, and a column with no field (-1) shows empty
// cells and is never editable. The reset brackets the whole change so the view re-reads
// everything.
void TMemTableModel::SetColumns(std::vector<ColumnDef> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    fields_.clear();
    for (const ColumnDef& column : columns_)
        fields_.push_back(table_.FindField(column.FieldName));
    rows_ = table_.Active() ? table_.ViewRowCount() : 0;
    endResetModel();
}

int TMemTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TMemTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString TMemTableModel::CellText(int row, int column) const {
    const int field = fields_[static_cast<std::size_t>(column)];
    if (field < 0)
        return {};
    return DataToText(tillora::CellText(columns_[static_cast<std::size_t>(column)],
                                        table_.ViewValue(row, field)));
}

QVariant TMemTableModel::data(const QModelIndex& index, int role) const {
    // Checks against rows_, not the table, so mid-change the view only sees rows it has been told
    // of.
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            CellAlignment(columns_[static_cast<std::size_t>(index.column())].Alignment));
    case Qt::ForegroundRole:
        if (columns_[static_cast<std::size_t>(index.column())].Dim ||
            (RowNote && !RowNote(index.row()).empty()))
            return QColor(Qt::darkGray);
        return {};
    // A mark outranks the unwritten tint: a row that is both gets the yellow highlight.
    case Qt::BackgroundRole:
        if (RowMark && !RowMark(index.row()).empty())
            return QColor(255, 232, 150);
        if (RowUnwritten && RowUnwritten(index.row()))
            return QColor(214, 234, 255);
        return {};
    case Qt::ToolTipRole:
        // Tooltip priority is the row's note, then its mark, then the cell's hint.
        for (const auto& text : {RowNote, RowMark}) {
            if (!text)
                continue;
            if (const std::string note = text(index.row()); !note.empty())
                return QString::fromStdString(note);
        }
        if (const int field = fields_[static_cast<std::size_t>(index.column())];
            CellHint && field >= 0) {
            if (const std::string hint = CellHint(index.row(), field); !hint.empty())
                return QString::fromStdString(hint);
        }
        return {};
    case Qt::FontRole:
        return ColumnFont(index.column());
    default:
        return {};
    }
}

QVariant TMemTableModel::ColumnFont(int column) const {
    if (column < 0 || column >= columnCount())
        return {};
    // Texts typed for the ECR's fixed-pitch printer: shown as printed.
    // Numbers, right-aligned, keep the grid's one font, whatever field holds
    // them (a price or a barcode is kept as text), and so do the texts the
    // page only shows (descriptions, a report's names).
    const auto at = static_cast<std::size_t>(column);
    const int field = fields_[at];
    const ColumnDef& def = columns_[at];
    // Only editable, non-right-aligned string fields get the fixed-pitch font. For example, a
    // read-only description column keeps the grid's font.
    if (field >= 0 && table_.FieldDefAt(field).Type == FieldType::String &&
        def.Alignment != ColumnAlignment::Right && !def.ReadOnly)
        return DataFont();
    return {};
}

QVariant TMemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount())
            return {};
        const ColumnDef& column = columns_[static_cast<std::size_t>(section)];
        if (role == Qt::DisplayRole)
            return QString::fromStdString(column.Title);
        if (role == kGroupTitleRole)
            return QString::fromStdString(column.GroupTitle);
        if (role == Qt::ToolTipRole && !column.Hint.empty())
            return QString::fromStdString(column.Hint);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(CellAlignment(column.Alignment));
        return {};
    }
    // Vertical header: the current row shows "*" while inserting, "I" while editing, otherwise an
    // arrow. Other rows show a bullet only when unwritten.
    if (role == Qt::DisplayRole && section >= 0 && section < rows_) {
        // The row indicator of a data-aware grid: where the edit is.
        if (section == table_.ViewCurrentRow()) {
            if (table_.State() == TableState::Insert)
                return QStringLiteral("*");
            if (table_.State() == TableState::Edit)
                return QStringLiteral("I");
            return QStringLiteral("\u25b8");
        }
        return RowUnwritten && RowUnwritten(section) ? kUnwrittenTitle : QString();
    }
    if (role == Qt::ToolTipRole && section >= 0 && section < rows_ && RowUnwritten &&
        RowUnwritten(section))
        return QString::fromUtf8(kUnwrittenNote);
    return {};
}

Qt::ItemFlags TMemTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const std::size_t column = static_cast<std::size_t>(index.column());
    // The row being inserted is editable even when editAllowed_ is false, but RowReadOnly still
    // overrides it.
    const bool inserting =
        table_.State() == TableState::Insert && index.row() == table_.ViewCurrentRow();
    if (!columns_[column].ReadOnly && fields_[column] >= 0 && (editAllowed_ || inserting) &&
        !(RowReadOnly && RowReadOnly(index.row())))
        result |= Qt::ItemIsEditable;
    return result;
}

bool TMemTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Checking flags keeps the same rules for every caller. The text is converted before moving,
    // so an unstorable character leaves the current row untouched. After GoToRow come the column's
    // own check, Edit when needed, and SetText. Every refusal goes to OnError and returns false.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const ColumnDef& column = columns_[static_cast<std::size_t>(index.column())];
    const int field = fields_[static_cast<std::size_t>(index.column())];
    std::string text;
    try {
        text = TypedTextToData(value.toString());
    } catch (const std::exception& error) {
        Report(error);
        return false;
    }
    if (!GoToRow(index.row()))
        return false;
    try {
        if (column.CheckTypedText)
            column.CheckTypedText(text);
        if (!table_.Editing())
            table_.Edit();
        table_.Fields(field).SetText(text);
        return true;
    } catch (const std::exception& error) {
        // The message says which column refused what, and what it takes.
        std::string which = "\r\n" + column.Title + ": \"" + value.toString().toStdString() + "\"";
        if (!column.Hint.empty())
            which += " (" + column.Hint + ")";
        Report(error.what() + which);
        return false;
    }
}

// The target's key is read before any post or cancel, and the row is then found by that key rather
// than by its view position. Without a key, or with a null key, the position is used. For example,
// cancelling an unchanged insert at row 3 with target 5 gives target 4 and then SetRecNo(5), since
// record numbers are 1-based.
bool TMemTableModel::GoToRow(int row) {
    if (!table_.Active() || row < 0 || row >= table_.ViewRowCount())
        return false;
    const int current = table_.ViewCurrentRow();
    if (row == current)
        return true;
    int target = row;
    const int key = table_.KeyField();
    const Value targetKey = key >= 0 ? table_.ViewValue(row, key) : Value();
    try {
        if (table_.Editing()) {
            const bool inserting = table_.State() == TableState::Insert;
            if (table_.Modified()) {
                table_.Post();
            } else {
                table_.Cancel();
                // The cancelled new row leaves the view; the rows below move up.
                if (inserting && target > current)
                    --target;
            }
        }
        if (key >= 0 && !targetKey.IsNull())
            table_.Locate(table_.FieldDefAt(key).Name, targetKey);
        else if (target < table_.RecordCount())
            table_.SetRecNo(target + 1);
    } catch (const std::exception& error) {
        // A refused post or failed move is reported, and false tells the caller the row did not
        // change.
        Report(error);
        return false;
    }
    return true;
}

void TMemTableModel::Report(const std::exception& error) const {
    Report(std::string(error.what()));
}

void TMemTableModel::Report(const std::string& message) const {
    if (OnError)
        OnError(message);
}

// ---- the table's notifications ----

void TMemTableModel::BeginReset() {
    // changing_ is set before Qt's begin call and cleared after its end call, so anything the view
    // does during the notifications sees Changing() as true.
    changing_ = true;
    beginResetModel();
}

void TMemTableModel::EndReset() {
    rows_ = table_.Active() ? table_.ViewRowCount() : 0;
    endResetModel();
    changing_ = false;
    // After a reset, listeners of all three signals refresh, in the order reset, state, current.
    emit tableReset();
    emit tableStateChanged();
    emit tableCurrentChanged();
}

void TMemTableModel::BeginInsertRow(int row) {
    changing_ = true;
    beginInsertRows(QModelIndex(), row, row);
}

void TMemTableModel::EndInsertRow() {
    // rows_ changes between begin and end, as Qt expects, so the view's new count matches the
    // table's.
    ++rows_;
    endInsertRows();
    changing_ = false;
}

void TMemTableModel::BeginRemoveRow(int row) {
    changing_ = true;
    beginRemoveRows(QModelIndex(), row, row);
}

void TMemTableModel::EndRemoveRow() {
    --rows_;
    endRemoveRows();
    changing_ = false;
}

void TMemTableModel::BeginMoveRow(int from, int to) {
    changing_ = true;
    // Qt's destination for a downward move is one past the target: moving row 2 to 5 passes 6.
    // beginMoveRows refuses a no-op such as from == to, and moveStarted_ then keeps endMoveRows
    // from running unmatched.
    moveStarted_ = beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
}

void TMemTableModel::EndMoveRow() {
    if (moveStarted_)
        endMoveRows();
    moveStarted_ = false;
    changing_ = false;
}

void TMemTableModel::RowChanged(int row) {
    // Rows the view has not been told of, or a model with no columns, emit nothing.
    if (row < 0 || row >= rows_ || columns_.empty())
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TMemTableModel::UpdateIndicator() {
    // Both the old and the new indicator rows are repainted. -1 stands for an inactive table, and
    // a stale row beyond rows_ is skipped.
    const int row = table_.Active() ? table_.ViewCurrentRow() : -1;
    for (int changed : {indicatorRow_, row})
        if (changed >= 0 && changed < rows_)
            emit headerDataChanged(Qt::Vertical, changed, changed);
    indicatorRow_ = row;
}

void TMemTableModel::CurrentChanged() {
    // While quiet, indicatorRow_ is left alone, so the next update still repaints the row it last
    // marked.
    if (quiet_)
        return;
    UpdateIndicator();
    emit tableCurrentChanged();
}

void TMemTableModel::StateChanged() {
    // State changes are passed on even while quiet.
    UpdateIndicator();
    emit tableStateChanged();
}

} // namespace tillora
