// The items page in the window with 2,000 rows: sort by a column title (the
// view's order only), the department and group filter, find, the bulk price
// change and an import as one step to undo, undo and redo of row edits, and
// the marks of rows not written to the register.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/catalog/PageCatalog.h"
#include "tool/exchange/LastKnownState.h"
#endif
#include "tests/tool/gui/WindowSupport.h"
#include "tool/gui/FilterBar.h"
#include "tool/gui/FrozenColumn.h"
#include "tool/gui/GridProxy.h"
#include "tool/gui/ImportDialog.h"
#include "tool/gui/Main.h"
#include "tool/gui/MemTableModel.h"
#include "tool/gui/PageView.h"
#include "tool/gui/PriceChangeDialog.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tillora;

namespace {

constexpr int kItems = 2000;

// Runs `act` on the modal dialog of type Dialog that the next call opens.
template <typename Dialog> void OnDialog(std::function<void(Dialog&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        act(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

struct Window {
    explicit Window(const QString& ini) {
        MainDialogs dialogs;
        dialogs.MsgBox = [this](const MsgBoxRequest& request) {
            (request.Kind == mkError ? Errors : Messages).push_back(request.Text);
            return kIdYes;
        };
        dialogs.InputBox = [this](const QString&, const QString&, const QString&) {
            return Answer;
        };
        dialogs.ChooseFile = [this](const FileDialogRequest&) { return ChosenFile{File, Filter}; };
        main = std::make_unique<TfmMain>(ini, &CreatePage, dialogs);
        main->show();
        test::ShowTab(*main, "Items");
    }
    TPageView* View() const { return main->CurrentView(); }
    MemTable& Table() const { return main->CurrentPage()->MemTable; }
    TGridProxy* Proxy() const { return View()->Proxy(); }
    int Field(const char* name) const { return Table().FieldIndex(name); }
    // The grid's column of a field.
    int Column(const char* field) const {
        const std::vector<ColumnDef>& columns = View()->Model()->Columns();
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].FieldName == field)
                return static_cast<int>(i);
        return -1;
    }
    void ClickTitle(const char* field) const {
        QHeaderView* titles = View()->DBG()->horizontalHeader();
        const int column = Column(field);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(column) + 4, 4));
    }
    // The text of a field in each grid row.
    QStringList GridColumn(const char* field) const {
        QStringList texts;
        for (int row = 0; row < Proxy()->rowCount(); ++row)
            texts << Proxy()->index(row, Column(field)).data().toString();
        return texts;
    }
    // The page's own rows: a field of each, in table order.
    std::vector<std::string> PageColumn(const char* field) const {
        std::vector<std::string> values;
        for (int row = 0; row < Table().RecordCount(); ++row)
            values.push_back(Table().RowValue(row, Field(field)).AsText());
        return values;
    }
    void Fill(int count) {
        test::FillItems(Table(), count);
        View()->Journal().Clear();
    }
    // Whether grid row `row` is marked as not written.
    bool Marked(int tableRow) const {
        return !View()->Model()->index(tableRow, 1).data(Qt::BackgroundRole).isNull();
    }
    int MarkedRows() const {
        int marked = 0;
        for (int row = 0; row < Table().RecordCount(); ++row)
            marked += Marked(row) ? 1 : 0;
        return marked;
    }

    std::unique_ptr<TfmMain> main;
    std::vector<std::string> Errors;
    std::vector<std::string> Messages;
    QString Answer; // what the input box answers
    QString File;   // what the file dialog answers
    QString Filter; // ... and the type chosen in it
};

bool AscendingNumbers(const QStringList& texts, bool ascending = true) {
    for (qsizetype i = 1; i < texts.size(); ++i) {
        const double a = texts[i - 1].toDouble(), b = texts[i].toDouble();
        if (ascending ? a > b : a < b)
            return false;
    }
    return true;
}

} // namespace

class ItemsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void titleClickSortsTheViewNotThePage();
    void selectionAndNavigatorFollowTheViewOrder();
    void filterByDepartmentAndGroup();
    void findReachesRowsInAnyOrder();
    void rowEditsUndoAndRedo();
    void bulkPriceChangeIsOneStep();
    void importIsOneStep();
    void rowsNotWrittenAreMarked();
    void keysMoveTheViewWithTheCursor();

private:
    QTemporaryDir dir_;
    std::unique_ptr<Window> window_;
};

void ItemsWindowTest::init() {
    // The remembered registers of this test alone.
    qputenv("XDG_STATE_HOME", dir_.filePath("state").toLocal8Bit());
    window_ = std::make_unique<Window>(dir_.filePath("items.INI"));
    window_->Fill(kItems);
}

void ItemsWindowTest::titleClickSortsTheViewNotThePage() {
    Window& w = *window_;
    QAbstractItemModelTester tester(w.Proxy(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const std::vector<std::string> pageOrder = w.PageColumn("PLU");
    const QStringList shown = w.GridColumn("PLU");

    w.ClickTitle("PLU");
    QStringList plus = w.GridColumn("PLU");
    QCOMPARE(plus.size(), qsizetype(kItems));
    QCOMPARE(plus.front(), QString("1"));
    QVERIFY(AscendingNumbers(plus));
    QCOMPARE(w.PageColumn("PLU"), pageOrder);

    w.ClickTitle("PLU"); // a second click reverses
    plus = w.GridColumn("PLU");
    QCOMPARE(plus.front(), QString::number(kItems));
    QVERIFY(AscendingNumbers(plus, false));

    w.ClickTitle("PLU"); // a third goes back to the page's order
    QCOMPARE(w.Proxy()->SortColumn(), -1);
    QCOMPARE(w.GridColumn("PLU"), shown);

    // Prices kept as text sort by their amount ("9.95" before "10.05").
    w.ClickTitle("Prc");
    QVERIFY(AscendingNumbers(w.GridColumn("Prc")));
    // Names as text, and the page's order is back from the titles' menu.
    w.ClickTitle("Name");
    const QStringList names = w.GridColumn("Name");
    QVERIFY(std::is_sorted(names.begin(), names.end()));
    w.View()->DBG()->horizontalHeader()->findChild<QAction*>("acPageOrder")->trigger();
    QCOMPARE(w.GridColumn("PLU"), shown);
    QCOMPARE(w.PageColumn("PLU"), pageOrder);
}

void ItemsWindowTest::selectionAndNavigatorFollowTheViewOrder() {
    Window& w = *window_;
    // By name as text: "Item 1", "Item 10", "Item 100", "Item 1000", "Item 1001", ...
    // while the page keeps PLU 1, 2, 3, ...
    w.ClickTitle("Name");
    TPageView* view = w.View();
    QItemSelectionModel* selection = view->DBG()->selectionModel();
    selection->select(QItemSelection(w.Proxy()->index(0, 0), w.Proxy()->index(2, 0)),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QVERIFY(view->SyncSelection());
    std::vector<std::int64_t> selected;
    for (Bookmark bookmark : view->Page().Selection()) {
        w.Table().GotoBookmark(bookmark);
        selected.push_back(w.Table().FieldByName("PLU").AsInteger());
    }
    std::sort(selected.begin(), selected.end());
    QCOMPARE(selected, (std::vector<std::int64_t>{1, 10, 100}));

    const auto current = [&w] { return w.Table().FieldByName("PLU").AsInteger(); };
    view->First();
    QCOMPARE(current(), std::int64_t{1});
    view->Next();
    QCOMPARE(current(), std::int64_t{10});
    QCOMPARE(view->DBG()->currentIndex().row(), 1);
    view->Prior();
    QCOMPARE(current(), std::int64_t{1});
    view->Last();
    QCOMPARE(current(), std::int64_t{999});

    // A cell typed in the sorted grid changes the row it shows.
    const QModelIndex name = w.Proxy()->index(4, w.Column("Name"));
    QVERIFY(w.Proxy()->setData(name, "Fifth"));
    view->PostRow();
    QVERIFY(w.Table().Locate("PLU", Value(std::int64_t{1001})));
    QCOMPARE(w.Table().FieldByName("Name").AsText(), std::string("Fifth"));
    QCOMPARE(w.Errors, std::vector<std::string>{});
}

void ItemsWindowTest::filterByDepartmentAndGroup() {
    Window& w = *window_;
    TFilterBar* bar = w.View()->FilterBar();
    QVERIFY(bar != nullptr);
    const int stn = w.Field("Stn"), grp = w.Field("Grp");
    TValueCombo* departments = bar->ComboOf(stn);
    QVERIFY(departments != nullptr && bar->ComboOf(grp) != nullptr);
    // The departments page names its rows: the filter shows the names.
    test::ShowTab(*w.main, "Departments");
    MemTable& names = w.main->CurrentPage()->MemTable;
    names.Append();
    names.FieldByName("Row").SetAsInteger(3);
    names.FieldByName("DepName").SetText("DAIRY");
    names.Post();
    test::ShowTab(*w.main, "Items");
    departments->Refill();
    QCOMPARE(departments->count(), 6); // All, 1..5
    QCOMPARE(departments->itemText(3), QString("3  DAIRY"));
    QCOMPARE(departments->itemText(2), QString("2"));

    const auto count = [&](auto keep) {
        int n = 0;
        for (int row = 0; row < w.Table().RecordCount(); ++row)
            n += keep(w.Table().RowValue(row, stn).AsInteger(),
                      w.Table().RowValue(row, grp).AsInteger())
                     ? 1
                     : 0;
        return n;
    };
    bar->SetValue(stn, "3");
    QCOMPARE(w.Proxy()->rowCount(), count([](auto s, auto) { return s == 3; }));
    QCOMPARE(w.main->sbRows->text(),
             QString("%1 of 2000 rows shown").arg(count([](auto s, auto) { return s == 3; })));
    QVERIFY(w.GridColumn("Stn").count("3") == w.Proxy()->rowCount());
    bar->SetValue(grp, "2");
    QCOMPARE(w.Proxy()->rowCount(), count([](auto s, auto g) { return s == 3 && g == 2; }));
    // Sorted while filtered; the page keeps every row.
    w.ClickTitle("PLU");
    QVERIFY(AscendingNumbers(w.GridColumn("PLU")));
    QCOMPARE(w.Table().RecordCount(), kItems);
    bar->SetValue(stn, "");
    QCOMPARE(w.Proxy()->rowCount(), count([](auto, auto g) { return g == 2; }));
    bar->SetValue(grp, "");
    QCOMPARE(w.Proxy()->rowCount(), kItems);
}

void ItemsWindowTest::findReachesRowsInAnyOrder() {
    Window& w = *window_;
    w.ClickTitle("Prc");
    w.Answer = "Item 1234";
    w.main->acFind->trigger();
    QCOMPARE(w.Errors, std::vector<std::string>{});
    QCOMPARE(w.Table().FieldByName("PLU").AsInteger(), std::int64_t{1234});
    // The grid stands on the row found, in its own order.
    const QModelIndex current = w.View()->DBG()->currentIndex();
    QCOMPARE(w.Proxy()->TableRow(current.row()), w.Table().RecNo() - 1);
    QCOMPARE(w.Proxy()->index(current.row(), w.Column("PLU")).data().toString(), QString("1234"));
    // Find next wraps to the same, only row; an unknown text says so.
    w.main->acFindNext->trigger();
    QCOMPARE(w.Table().FieldByName("PLU").AsInteger(), std::int64_t{1234});
    w.Answer = "no such item";
    w.main->acFind->trigger();
    QCOMPARE(w.Errors.size(), std::size_t{1});

    // Find next walks the grid's order, sorted and filtered, and passes over
    // the rows the filter hides.
    w.View()->FilterBar()->SetValue(w.Field("Stn"), "2");
    QVERIFY(w.Proxy()->rowCount() > 6);
    w.Table().SetRecNo(w.Proxy()->TableRow(0) + 1);
    w.Answer = "Item";
    w.main->acFind->trigger();
    for (int step = 1; step <= 5; ++step) {
        QCOMPARE(w.Proxy()->GridRow(w.Table().RecNo() - 1), step);
        QCOMPARE(w.Table().FieldByName("Stn").AsText(), std::string("2"));
        w.main->acFindNext->trigger();
    }
}

void ItemsWindowTest::rowEditsUndoAndRedo() {
    Window& w = *window_;
    TPageView* view = w.View();
    MemTable& table = w.Table();
    const int name = w.Field("Name");
    const auto nameAt = [&](int row) { return table.RowValue(row, name).AsText(); };
    const std::string fifth = nameAt(5);
    QVERIFY(!w.main->acRedo->isEnabled());

    // A cell edit, posted when the row is left.
    QVERIFY(w.Proxy()->setData(view->GridIndex(5, w.Column("Name")), "Edited"));
    view->PostRow();
    QCOMPARE(nameAt(5), std::string("Edited"));
    w.main->acUndo->trigger();
    QCOMPARE(nameAt(5), fifth);
    QVERIFY(w.main->acRedo->isEnabled());
    w.main->acRedo->trigger();
    QCOMPARE(nameAt(5), std::string("Edited"));

    // A deleted row comes back at its place; an edit made before the delete
    // still undoes on the row that came back.
    const std::string sixth = table.RowValue(6, w.Field("PLU")).AsText();
    table.SetRecNo(7);
    view->DeleteRow();
    QCOMPARE(table.RecordCount(), kItems - 1);
    w.main->acUndo->trigger();
    QCOMPARE(table.RecordCount(), kItems);
    QCOMPARE(table.RowValue(6, w.Field("PLU")).AsText(), sixth);
    w.main->acRedo->trigger();
    QCOMPARE(table.RecordCount(), kItems - 1);
    w.main->acUndo->trigger();
    w.main->acUndo->trigger(); // the edit of row 5
    QCOMPARE(nameAt(5), fifth);
    w.main->acRedo->trigger();
    w.main->acRedo->trigger();
    QCOMPARE(nameAt(5), std::string("Edited"));
    QCOMPARE(table.RecordCount(), kItems - 1);

    // A row inserted and typed is one step.
    table.SetRecNo(3);
    view->InsertRow();
    const QModelIndex fresh = view->GridIndex(2, w.Column("PLU"));
    QVERIFY(w.Proxy()->setData(fresh, "9999"));
    QVERIFY(w.Proxy()->setData(view->GridIndex(2, w.Column("Name")), "New"));
    view->PostRow();
    QCOMPARE(table.RecordCount(), kItems);
    QVERIFY(table.Locate("PLU", Value(std::int64_t{9999})));
    QCOMPARE(table.FieldByName("Name").AsText(), std::string("New"));
    // Ctrl+Z in the window undoes it.
    w.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.main.get()));
    view->DBG()->setFocus();
    QTest::keyClick(view->DBG(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(table.RecordCount(), kItems - 1);
    QVERIFY(!table.Locate("PLU", Value(std::int64_t{9999})));
    QTest::keyClick(view->DBG(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(table.Locate("PLU", Value(std::int64_t{9999})));
    QCOMPARE(w.Errors, std::vector<std::string>{});
}

void ItemsWindowTest::bulkPriceChangeIsOneStep() {
    Window& w = *window_;
    const std::vector<std::string> before = w.PageColumn("Prc");
    // Department 2 filtered and selected: only its rows change.
    w.View()->FilterBar()->SetValue(w.Field("Stn"), "2");
    w.View()->DBG()->selectAll();
    const int chosen = w.Proxy()->rowCount();
    int changed = 0;
    OnDialog<TPriceChangeDialog>([&](TPriceChangeDialog& dialog) {
        dialog.By()->setValue(10);
        changed = dialog.Apply();
        dialog.accept();
    });
    w.main->acChangePrices->trigger();
    QCOMPARE(w.Errors, std::vector<std::string>{});
    QCOMPARE(changed, chosen);
    const std::vector<std::string> after = w.PageColumn("Prc");
    int differing = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        differing += before[i] != after[i] ? 1 : 0;
    QVERIFY(differing > chosen / 2 && differing <= chosen); // a price of 0.05 may stay

    w.main->acUndo->trigger();
    QCOMPARE(w.PageColumn("Prc"), before);
    w.main->acRedo->trigger();
    QCOMPARE(w.PageColumn("Prc"), after);
}

void ItemsWindowTest::importIsOneStep() {
    Window& w = *window_;
    const std::vector<std::string> before = w.PageColumn("PLU");
    w.File = dir_.filePath("prices.csv");
    QFile csv(w.File);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("Code,Description,Price,Dept\r\n1,Bread,1.20,1\r\n2,Milk,0.90,2\r\n");
    csv.close();
    OnDialog<TImportDialog>([](TImportDialog& dialog) {
        QVERIFY(dialog.UpdateByKey()->isChecked()); // the default keeps the page's other rows
        dialog.ReplaceRows()->setChecked(true);
        QVERIFY(dialog.Import());
    });
    w.main->acImportPriceList->trigger();
    QCOMPARE(w.Errors, std::vector<std::string>{});
    QCOMPARE(w.PageColumn("PLU"), (std::vector<std::string>{"1", "2"}));

    w.main->acUndo->trigger();
    QCOMPARE(w.PageColumn("PLU"), before);
    w.main->acRedo->trigger();
    QCOMPARE(w.PageColumn("Name"), (std::vector<std::string>{"Bread", "Milk"}));
    w.main->acUndo->trigger();
    QCOMPARE(w.Table().RecordCount(), kItems);
}

void ItemsWindowTest::rowsNotWrittenAreMarked() {
    Window& w = *window_;
    TPageView* view = w.View();
    // Nothing is known of the register: no row is known to be in it.
    QCOMPARE(w.MarkedRows(), kItems);
    QCOMPARE(view->Model()->headerData(0, Qt::Vertical, Qt::ToolTipRole).toString(),
             QString("Not written to the ECR since it was changed"));
    // As after a whole read or write.
    view->TakeBaseline();
    QCOMPARE(w.MarkedRows(), 0);

    QVERIFY(w.Proxy()->setData(view->GridIndex(7, w.Column("Prc")), "1.23"));
    view->PostRow();
    QCOMPARE(w.MarkedRows(), 1);
    QVERIFY(w.Marked(7));
    // Undone, the row is as the register has it again.
    w.main->acUndo->trigger();
    QCOMPARE(w.MarkedRows(), 0);

    // A window opened later knows the register from the remembered state:
    // only the row that differs from it is marked.
    const Settings& settings = w.main->MainSettings();
    const RegisterPlace place{settings.ServerIP, settings.ServerPort, settings.EcrLogNo, "items"};
    LastKnownState::Remember(place, w.Table());
    w.Table().SetRecNo(11);
    w.Table().Edit();
    w.Table().FieldByName("Name").SetText("Changed");
    w.Table().Post();
    const QString file = dir_.filePath("items.csv");
    w.main->SaveTableFile(w.main->CurrentTag(), file);
    Window later(dir_.filePath("items.INI"));
    later.main->LoadTableFile(later.main->CurrentTag(), file);
    QCOMPARE(later.MarkedRows(), 1);
    QVERIFY(later.Marked(10));
}

// Ctrl+End and Ctrl+Home take the view along, with the key column frozen on
// the left or not; the status bar counts the rows.
void ItemsWindowTest::keysMoveTheViewWithTheCursor() {
    Window& w = *window_;
    TDBGrid* grid = w.View()->DBG();
    w.main->resize(700, 500); // narrower than the columns: they scroll
    QVERIFY(QTest::qWaitForWindowExposed(w.main.get()));
    QCOMPARE(w.main->sbRows->text(), QString("2000 rows"));
    const auto cursorInSight = [grid] {
        return grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex()));
    };
    // The frozen column was last in sight with a shorter page.
    w.Table().EmptyTable();
    w.Fill(200);
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QVERIFY(w.View()->FrozenColumn()->View()->isVisible());
    grid->horizontalScrollBar()->setValue(0);
    w.Table().EmptyTable();
    w.Fill(kItems);
    // Right to the last column and Left back: the cursor's cell is always in
    // sight, never under the frozen key column, and the view follows it.
    QTableView* frozen = w.View()->FrozenColumn()->View();
    const auto cellInSight = [grid, frozen] {
        const QRect cell = grid->visualRect(grid->currentIndex());
        const int left = frozen->isVisible() && grid->currentIndex().column() != 0
                             ? frozen->width() - grid->verticalHeader()->width()
                             : 0;
        return cell.left() >= left - 1 && cell.right() <= grid->viewport()->width() + 1;
    };
    grid->setFocus();
    grid->setCurrentIndex(w.Proxy()->index(5, 0));
    const int last = w.Proxy()->columnCount() - 1;
    for (int column = 1; column <= last; ++column) {
        QTest::keyClick(grid, Qt::Key_Right);
        QVERIFY2(cellInSight(), qPrintable(QString("right to %1").arg(column)));
    }
    for (int column = last - 1; column >= 0; --column) {
        QTest::keyClick(grid, Qt::Key_Left);
        QCOMPARE(grid->currentIndex().column(), column);
        QVERIFY2(cellInSight(), qPrintable(QString("left to %1").arg(column)));
    }
    for (const bool scrolled : {false, true}) {
        grid->horizontalScrollBar()->setValue(scrolled ? grid->horizontalScrollBar()->maximum()
                                                       : 0);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(grid->currentIndex().row(), kItems - 1);
        QVERIFY2(cursorInSight(), scrolled ? "scrolled" : "not scrolled");
        QCOMPARE(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(grid->currentIndex().row(), 0);
        QCOMPARE(grid->verticalScrollBar()->value(), 0);
    }
}

QTEST_MAIN(ItemsWindowTest)
#include "ItemsWindowTest.moc"
