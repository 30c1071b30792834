// Columns that fit, on every page of the catalog: no column title cut at
// the window's default size, contents as wide as they are, the name column
// taking the spare width, every number right-aligned in the grid's one font,
// and the key column kept in sight while the grid scrolls right.
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/gui/ColumnFit.h"
#include "tool/gui/FrozenColumn.h"
#include "tool/gui/GroupHeaderView.h"
#include "tool/gui/MemTableModel.h"
#include "tool/gui/PageViewFactory.h"
#include "tool/pages/PageSetup.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <memory>

using namespace tillora;

namespace {

struct PageFixture {
    explicit PageFixture(const PageInfo& info) {
        page = CreatePage(info, host);
        SetupPage(*page, ModelList[0], 2);
        view.reset(CreatePageView(*page, {}));
        view->resize(960, 640);
    }
    test::ScriptedHost host;
    std::unique_ptr<TfrmBaseFrame> page;
    std::unique_ptr<TPageView> view;
};

// The width a header text needs in `header` to be shown whole.
int NeededWidth(QHeaderView& header, const QString& text) {
    const int margin = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    return header.fontMetrics().horizontalAdvance(text) + margin;
}

bool IsNumber(const MemTable& table, const ColumnDef& column) {
    const int field = table.FindField(column.FieldName);
    if (field < 0)
        return false;
    const FieldType type = table.FieldDefAt(field).Type;
    return type == FieldType::Integer || type == FieldType::LargeInt ||
           type == FieldType::Currency || !column.DisplayFormat.empty();
}

// A full item: a name of 22 characters and a 13-digit barcode.
void AddItem(TfrmBaseFrame& page, std::int64_t plu) {
    MemTable& table = page.MemTable;
    table.Append();
    table.FieldByName("PLU").SetAsInteger(plu);
    table.FieldByName("Name").SetText("WWWWWWWWWWWWWWWWWWWWWW");
    table.FieldByName("Bar").SetText("3800000000011");
    table.FieldByName("Prc").SetText("999999.99");
    table.Post();
}

} // namespace

class ColumnsTest : public QObject {
    Q_OBJECT
private slots:
    void noTitleIsCutOnAnyPage();
    void everyNumberIsRightAlignedInOneFont();
    void contentsFitAndTheNameTakesTheSpareWidth();
    void theKeyColumnStaysInSightWhileScrollingRight();
};

void ColumnsTest::noTitleIsCutOnAnyPage() {
    int checked = 0;
    for (const PageInfo& info : AllPages()) {
        PageFixture f(info);
        QTableView* grid = f.view->DBG();
        if (!grid->isVisibleTo(f.view.get()))
            continue; // a form or a picture in the grid's place
        QHeaderView& header = *grid->horizontalHeader();
        TMemTableModel& model = *f.view->Model();
        for (int column = 0; column < model.columnCount(); ++column) {
            if (grid->isColumnHidden(column))
                continue;
            const QString title = model.headerData(column, Qt::Horizontal).toString();
            QVERIFY2(grid->columnWidth(column) >= NeededWidth(header, title),
                     qPrintable(QString::fromStdString(std::string(info.Title)) + ": " + title));
            // A group title fits across its columns.
            const QString group =
                model.headerData(column, Qt::Horizontal, kGroupTitleRole).toString();
            if (group.isEmpty() ||
                (column > 0 &&
                 model.headerData(column - 1, Qt::Horizontal, kGroupTitleRole).toString() == group))
                continue;
            int span = 0;
            for (int next = column;
                 next < model.columnCount() &&
                 model.headerData(next, Qt::Horizontal, kGroupTitleRole) == group;
                 ++next)
                span += grid->isColumnHidden(next) ? 0 : grid->columnWidth(next);
            QVERIFY2(span >= NeededWidth(header, group), qPrintable(group));
            ++checked;
        }
    }
    QVERIFY(checked > 0); // the operator registers' groups were measured
}

void ColumnsTest::everyNumberIsRightAlignedInOneFont() {
    for (const PageInfo& info : AllPages()) {
        PageFixture f(info);
        MemTable& table = f.page->MemTable;
        TMemTableModel& model = *f.view->Model();
        for (int column = 0; column < model.columnCount(); ++column) {
            const ColumnDef& def = model.Columns()[static_cast<std::size_t>(column)];
            const auto alignment = model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole)
                                       .value<Qt::Alignment>();
            const QString where =
                QString::fromStdString(std::string(info.Title) + ": " + def.FieldName);
            // A number reads from the right (a small code may stand centred).
            if (IsNumber(table, def))
                QVERIFY2((alignment & (Qt::AlignRight | Qt::AlignHCenter)) != 0, qPrintable(where));
            // Right-aligned cells are numbers: the grid's own font for all.
            if (alignment & Qt::AlignRight)
                QVERIFY2(!model.ColumnFont(column).isValid(), qPrintable(where));
        }
        // The cells say the same as the column.
        if (model.rowCount() > 0)
            for (int column = 0; column < model.columnCount(); ++column) {
                QCOMPARE(model.index(0, column).data(Qt::TextAlignmentRole),
                         model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole));
                QCOMPARE(model.index(0, column).data(Qt::FontRole), model.ColumnFont(column));
            }
    }
}

void ColumnsTest::contentsFitAndTheNameTakesTheSpareWidth() {
    PageFixture f(*FindPage("items"));
    AddItem(*f.page, 1234567890123);
    f.view->FitColumns();
    QTableView* grid = f.view->DBG();
    TMemTableModel& model = *f.view->Model();
    for (int column = 0; column < model.columnCount(); ++column) {
        const QModelIndex cell = model.index(0, column);
        const QVariant font = cell.data(Qt::FontRole);
        const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : grid->font());
        QVERIFY2(grid->columnWidth(column) >= metrics.horizontalAdvance(cell.data().toString()),
                 qPrintable(cell.data().toString()));
    }
    // A wide window: the name column takes what is left, the others keep theirs.
    f.view->resize(1800, 600);
    f.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    const int name = f.view->ColumnFit()->StretchColumn();
    QCOMPARE(model.headerData(name, Qt::Horizontal).toString(), QString("Name"));
    QVERIFY(grid->columnWidth(name) > f.view->ColumnFit()->NaturalWidth(name));
    int used = 0;
    for (int column = 0; column < model.columnCount(); ++column)
        used += grid->isColumnHidden(column) ? 0 : grid->columnWidth(column);
    QCOMPARE(used, grid->viewport()->width());
    QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
}

void ColumnsTest::theKeyColumnStaysInSightWhileScrollingRight() {
    PageFixture f(*FindPage("operator-registers"));
    f.view->resize(420, 300);
    f.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    QTableView* grid = f.view->DBG();
    TFrozenColumn& frozen = *f.view->FrozenColumn();
    QCOMPARE(frozen.Column(), 0);
    QVERIFY(!frozen.View()->isVisible()); // nothing to keep in sight yet
    QVERIFY(grid->horizontalScrollBar()->maximum() > 0);
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QVERIFY(frozen.View()->isVisible());
    QCOMPARE(frozen.View()->geometry().left(),
             grid->frameWidth() + grid->verticalHeader()->width());
    QCOMPARE(frozen.View()->columnWidth(0), grid->columnWidth(0));
    for (int column = 1; column < f.view->Model()->columnCount(); ++column)
        QVERIFY(frozen.View()->isColumnHidden(column));
    QCOMPARE(frozen.View()->horizontalHeader()->height(), grid->horizontalHeader()->height());
    grid->horizontalScrollBar()->setValue(0);
    QVERIFY(!frozen.View()->isVisible());
}

QTEST_MAIN(ColumnsTest)
#include "ColumnsTest.moc"
