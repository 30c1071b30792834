// The generic page view: its model over MemTable, row-wise editing, the code
// page at the cell boundary, the selection handed to the page, the tool bar
// and command menu.
#include "tool/gui/PageView.h"
#include "tests/tool/gui/TestPage.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/gui/MemTableModel.h"
#include "tool/pages/FrameCliche.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tillora;
using tillora::test::TestPage;

namespace {

// A page and its view, with the error box captured.
struct Fixture {
    // Members are built in declaration order, so host exists before the page that takes it. The
    // view is made in the body, after the page, and its two services push into errors and
    // questions, which are already constructed by then.
    explicit Fixture(bool multiSelect = true) : page(host, multiSelect) {
        view = std::make_unique<TPageView>(
            page, TPageView::Services{[this](const std::string& m) { errors.push_back(m); },
                                      [this](const std::string& q) {
                                          // Every question is answered yes, so a confirmation such
                                          // as the one before a delete lets the command go on; the
                                          // vector only records that it was asked.
                                          questions.push_back(q);
                                          return true;
                                      }});
        view->resize(600, 400);
    }
    // Reads the display text through the model, not the grid. A field with no value gives an empty
    // QString, as the price of a row added without one shows.
    QString Cell(int row, int column) const {
        return view->Model()->index(row, column).data().toString();
    }
    // ClearAndSelect with Rows drops any earlier selection and selects the whole row. The index
    // comes from GridIndex, the grid's own index. Moving the current row this way is what makes
    // the view post a row that is left.
    void Select(int row, int column = 1) {
        view->DBG()->selectionModel()->setCurrentIndex(view->GridIndex(row, column),
                                                       QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    }

    tillora::test::ScriptedHost host;
    TestPage page;
    std::unique_ptr<TPageView> view;
    std::vector<std::string> errors;
    std::vector<std::string> questions;
};

// The UTF-8 text the tests expect wherever the page holds the Windows-1251 bytes of the same word.
const QString kCyrillic = QString::fromUtf8("Кафе");

} // namespace

// Each private slot is one QtTest case; a slot ending in _data supplies the rows for the slot of
// the same name.
class PageViewTest : public QObject {
    Q_OBJECT
private slots:
    void modelFollowsTheTableUnderTester();
    void displayUpdatesSuspendedGiveOneReset();
    void typedTextIsCheckedAndConverted_data();
    void typedTextIsCheckedAndConverted();
    void rowIsPostedWhenLeftAndMovesToItsKey();
    void refusedPostKeepsTheRowInEdit();
    void cancelDropsTheEditedValues();
    void selectionReachesThePageAsBookmarks();
    void toolBarAndCommandMenu();
    void columnsAsDeclared();
    void downOnTheLastRowAppends();
    void computedColumnsAreDimmed();
    void actionErrorsGoToTheErrorBox();
};

// Rows are added out of key order (20, 10, 30) and must come back sorted by Id. Meanwhile the
// tester checks every signal the model sends against its own rows.
void PageViewTest::modelFollowsTheTableUnderTester() {
    Fixture f;
    QAbstractItemModelTester tester(f.view->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    MemTable& table = f.page.MemTable;
    f.page.Add(20, "Tea", "1.5");
    f.page.Add(10, "\xCA\xE0\xF4\xE5", "12"); // Windows-1251
    f.page.Add(30, "Juice");
    QCOMPARE(f.view->Model()->rowCount(), 3);
    // Key order, Windows-1251 shown as UTF-8, the price in its display format.
    QCOMPARE(f.Cell(0, 0), QString("10"));
    QCOMPARE(f.Cell(0, 1), kCyrillic);
    // The price "12" is shown with two decimals and "1.5" as "1.50"; the row added without a price
    // shows nothing.
    QCOMPARE(f.Cell(0, 2), QString("12.00"));
    QCOMPARE(f.Cell(1, 2), QString("1.50"));
    QCOMPARE(f.Cell(2, 2), QString());

    // An edit that changes the key moves the row.
    QVERIFY(table.Locate("Id", Value(10)));
    // While the record is still in edit, row 0 already shows 40. Only the Post moves it behind 20
    // and 30, so 40 ends on row 2 and 20 becomes row 0.
    table.Edit();
    table.FieldByName("Id").SetAsInteger(40);
    QCOMPARE(f.Cell(0, 0), QString("40")); // the edit buffer is shown at once
    table.Post();
    QCOMPARE(f.Cell(2, 0), QString("40"));
    QCOMPARE(f.Cell(0, 0), QString("20"));

    // An insert shows its row, a cancel removes it again.
    table.First();
    // Insert adds a visible row before any post (3 to 4 rows), and Cancel takes it away again.
    table.Insert();
    QCOMPARE(f.view->Model()->rowCount(), 4);
    table.Cancel();
    QCOMPARE(f.view->Model()->rowCount(), 3);

    table.Locate("Id", Value(30));
    table.Delete();
    QCOMPARE(f.view->Model()->rowCount(), 2);

    table.EmptyTable();
    // After the table is emptied the model has no rows, and a later add must still reach it.
    QCOMPARE(f.view->Model()->rowCount(), 0);
    f.page.Add(1, "One");
    QCOMPARE(f.view->Model()->rowCount(), 1);
}

void PageViewTest::displayUpdatesSuspendedGiveOneReset() {
    Fixture f;
    QAbstractItemModelTester tester(f.view->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The spies are made after this first add, so they count only what happens between
    // DisableControls and EnableControls.
    f.page.Add(1, "One");
    QSignalSpy resets(f.view->Model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(f.view->Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(f.view->Model(), &QAbstractItemModel::dataChanged);
    MemTable& table = f.page.MemTable;
    table.DisableControls();
    table.EmptyTable();
    for (int id = 1; id <= 500; ++id)
        f.page.Add(id, "Row");
    // The view has heard nothing and still believes in the old single row.
    QCOMPARE(f.view->Model()->rowCount(), 1);
    // The 500 adds made with the controls disabled send nothing. Enabling them sends a single
    // reset, with no row inserts or changes, after which all 500 rows appear and row 499 holds key
    // 500.
    table.EnableControls();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(inserts.count(), 0);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(f.view->Model()->rowCount(), 500);
    QCOMPARE(f.Cell(499, 0), QString("500"));
}

// Each row types into one column of a row that holds "Old" and price 1. An empty stored value
// means setData must refuse the text.
void PageViewTest::typedTextIsCheckedAndConverted_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // shown afterwards; empty when refused
    QTest::addColumn<QString>("error");  // a part of the message; empty when taken

    QTest::newRow("cyrillic") << 1 << kCyrillic << kCyrillic << "";
    QTest::newRow("euro sign is in the code page")
        << 1 << QString::fromUtf8("5 €") << QString::fromUtf8("5 €") << "";
    QTest::newRow("chinese refused")
        << 1 << QString::fromUtf8("茶") << "" << QString::fromUtf8("\"茶\"");
    QTest::newRow("column check refuses") << 1 << "A#B"
                                          << "" << QString(tillora::test::kHashMessage);
    // An empty error part matches any message, so this row needs only the refusal and a single
    // error, whatever its text.
    QTest::newRow("too long for the field") << 1 << "ABCDEFGHIJK"
                                            << ""
                                            << "";
    // "3.456" is taken and shown rounded to the two-decimal display format, "3.46".
    QTest::newRow("price") << 2 << "3.456"
                           << "3.46"
                           << "";
    QTest::newRow("price not a number") << 2 << "abc"
                                        << ""
                                        << "abc";
}

// Whether setData takes the text must match whether a stored value is given. A taken text must
// survive PostRow unchanged; a refused one must leave exactly one error and the old cell.
void PageViewTest::typedTextIsCheckedAndConverted() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, error);
    Fixture f;
    f.page.Add(1, "Old", "1");
    // Selecting makes row 0 the current record, so the setData below edits that record.
    f.Select(0, column);
    const QString before = f.Cell(0, column);
    const bool taken = f.view->Model()->setData(f.view->Model()->index(0, column), typed);
    QCOMPARE(taken, !stored.isEmpty());
    if (taken) {
        QVERIFY(f.errors.empty());
        QCOMPARE(f.Cell(0, column), stored);
        f.view->PostRow();
        QVERIFY(f.errors.empty());
        QCOMPARE(f.Cell(0, column), stored);
        // For the Name column the field itself must hold what TypedTextToData makes of the typed
        // text, the code-page conversion at the cell boundary.
        if (column == 1)
            QCOMPARE(f.page.MemTable.FieldByName("Name").AsText(), TypedTextToData(typed));
    } else {
        QCOMPARE(f.errors.size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(f.errors[0]).contains(error), f.errors[0].c_str());
        QCOMPARE(f.Cell(0, column), before);
    }
}

void PageViewTest::rowIsPostedWhenLeftAndMovesToItsKey() {
    Fixture f;
    QAbstractItemModelTester tester(f.view->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int id : {1, 2, 3})
        f.page.Add(id, "R" + std::to_string(id));
    MemTable& table = f.page.MemTable;
    // Tag is cleared here. It stays 0 while the row is only in edit and is expected at 1 once
    // leaving the row has posted it.
    table.SetTag(0);
    f.Select(0);
    // Row 0 shows key 1. Its key becomes 5 and its name "Moved" in one edit, which stays open
    // until the row is left.
    QVERIFY(f.view->Model()->setData(f.view->Model()->index(0, 0), "5"));
    QVERIFY(f.view->Model()->setData(f.view->Model()->index(0, 1), "Moved"));
    QCOMPARE(table.State(), TableState::Edit);
    QCOMPARE(table.Tag(), 0);
    // Leaving the row for the row that shows 3 posts it; the cursor lands on 3.
    f.Select(2);
    // Grid row 2 showed key 3 when it was clicked. After the post the order is 2, 3, 5, so key 3
    // sits on row 1 and the grid's current row must follow it there, while the moved record is on
    // row 2.
    QVERIFY(f.errors.empty());
    QCOMPARE(table.State(), TableState::Browse);
    QCOMPARE(table.FieldByName("Id").AsInteger(), 3);
    QCOMPARE(f.view->DBG()->currentIndex().row(), table.ViewCurrentRow());
    QCOMPARE(f.Cell(2, 0), QString("5"));
    QCOMPARE(f.Cell(2, 1), QString("Moved"));
    QCOMPARE(table.Tag(), 1);

    // Insert from the navigator, type, post with the Post button.
    f.view->InsertRow();
    // InsertRow makes the new row the grid's current one. Typing 4 and "Four" and posting gives
    // four records ordered 2, 3, 4, 5, so "Four" is on row 2.
    QCOMPARE(table.State(), TableState::Insert);
    const int row = table.ViewCurrentRow();
    QCOMPARE(f.view->DBG()->currentIndex().row(), row);
    QVERIFY(f.view->Model()->setData(f.view->Model()->index(row, 0), "4"));
    QVERIFY(f.view->Model()->setData(f.view->Model()->index(row, 1), "Four"));
    f.view->PostRow();
    QVERIFY(f.errors.empty());
    QCOMPARE(table.RecordCount(), 4);
    QCOMPARE(f.Cell(2, 1), QString("Four"));

    // Delete asks first.
    f.view->DeleteRow();
    // The delete asks one question; the fixture answers yes, so the record goes and three remain.
    QCOMPARE(f.questions.size(), std::size_t(1));
    QCOMPARE(table.RecordCount(), 3);
}

void PageViewTest::refusedPostKeepsTheRowInEdit() {
    Fixture f;
    for (int id : {1, 2})
        f.page.Add(id, "Name");
    MemTable& table = f.page.MemTable;
    f.Select(0);
    // An empty name is taken into the edit buffer but refused once the row is posted.
    QVERIFY(f.view->Model()->setData(f.view->Model()->index(0, 1), ""));
    QCOMPARE(table.State(), TableState::Edit);

    f.Select(1); // leaving the row: refused
    QCOMPARE(f.errors, std::vector<std::string>{tillora::test::kEmptyNameMessage});
    // The refusal keeps the table in edit on record 0. QTRY_COMPARE lets the event loop run until
    // the grid's current row is 0 again.
    QCOMPARE(table.State(), TableState::Edit);
    QCOMPARE(table.ViewCurrentRow(), 0);
    QTRY_COMPARE(f.view->DBG()->currentIndex().row(), 0); // the grid goes back to the row

    f.view->PostRow(); // Post: refused as well
    // PostRow runs the same check, so a second message is added and the edit stays open.
    QCOMPARE(f.errors.size(), std::size_t(2));
    QCOMPARE(table.State(), TableState::Edit);

    // Once the name is valid, leaving the row posts it with no new error, and the cursor moves on
    // to record 1.
    QVERIFY(f.view->Model()->setData(f.view->Model()->index(0, 1), "Fixed"));
    f.Select(1);
    QCOMPARE(f.errors.size(), std::size_t(2));
    QCOMPARE(table.State(), TableState::Browse);
    QCOMPARE(table.ViewCurrentRow(), 1);
    QCOMPARE(f.Cell(0, 1), QString("Fixed"));
}

void PageViewTest::cancelDropsTheEditedValues() {
    Fixture f;
    f.page.Add(1, "Keep");
    f.Select(0);
    QVERIFY(f.view->Model()->setData(f.view->Model()->index(0, 1), "Changed"));
    // Escape on the grid cancels the open edit: the table returns to browse and the cell shows the
    // stored "Keep" again.
    QTest::keyClick(f.view->DBG(), Qt::Key_Escape);
    QCOMPARE(f.page.MemTable.State(), TableState::Browse);
    QCOMPARE(f.Cell(0, 1), QString("Keep"));
}

void PageViewTest::selectionReachesThePageAsBookmarks() {
    Fixture f;
    for (int id : {1, 2, 3, 4})
        f.page.Add(id, "R" + std::to_string(id));
    MemTable& table = f.page.MemTable;
    // Rows are selected in the order 3, 0, 2, yet the bookmarks the page records through acRecord
    // give Ids 1, 3, 4, in row order.
    f.Select(3);
    QItemSelectionModel* selection = f.view->DBG()->selectionModel();
    selection->select(f.view->GridIndex(0, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(f.view->GridIndex(2, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.view->findChild<QAction*>("acRecord")->trigger();
    std::vector<std::int64_t> ids;
    for (Bookmark bookmark : f.page.Seen) {
        table.GotoBookmark(bookmark);
        ids.push_back(table.FieldByName("Id").AsInteger());
    }
    QCOMPARE(ids, (std::vector<std::int64_t>{1, 3, 4}));

    // A command that suspends the display and changes rows in place keeps
    // the selection; one whose rows go loses it.
    table.DisableControls();
    // Changing Name in place while the controls are disabled keeps the same three rows (0, 2, 3)
    // selected after the reset, and the page still sees three.
    table.First();
    table.Edit();
    table.FieldByName("Name").SetText("Changed");
    table.Post();
    table.EnableControls();
    QCOMPARE(selection->selectedRows().size(), 3);
    QVERIFY(selection->isRowSelected(2));
    QVERIFY(!selection->isRowSelected(1));
    QCOMPARE(f.page.Selection().size(), std::size_t(3));
    table.DisableControls();
    // Deleting Id 3 while disabled removes its row from both the grid's selection and the page's,
    // leaving two.
    table.Locate("Id", Value(3));
    table.Delete();
    table.EnableControls();
    QCOMPARE(f.page.Selection().size(), std::size_t(2));
    QCOMPARE(selection->selectedRows().size(), 2);
    // Once the user selects anew, the old selection is not brought back.
    f.Select(0);
    // Select(0) replaced the selection, so a further disable and enable must restore only row 0,
    // not the earlier rows.
    table.DisableControls();
    table.EnableControls();
    QCOMPARE(selection->selectedRows().size(), 1);
    QVERIFY(selection->isRowSelected(0));
    f.Select(1); // back to a known row through the grid
    // RecNo counts from 1, so grid row 1 is record 2.
    QCOMPARE(table.RecNo(), 2);
    QCOMPARE(selection->selectedRows().size(), 1);

    // Clearing it in the view clears the page's too.
    f.view->ClearSelection();
    // Clearing through the view empties the page's selection as well as the grid's.
    QVERIFY(f.page.Selection().empty());
    QVERIFY(selection->selectedRows().isEmpty());
}

void PageViewTest::toolBarAndCommandMenu() {
    Fixture f;
    // Shown so the menu button can be clicked and the popup's position measured.
    f.view->show();
    QToolButton* menuButton = f.view->ToolButton1();
    QCOMPARE(menuButton->text(), QString("&Menu"));
    QCOMPARE(menuButton->toolTip(), QString("Command menu"));
    // The menu holds the actions with a separator before the second one.
    const QList<QAction*> items = f.view->PopupMenu()->actions();
    // Three entries: the two command actions and the separator placed before the second.
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->text(), QString("Record"));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[2]->text(), QString("Fail"));
    // A hint left empty shows the caption.
    QCOMPARE(items[0]->toolTip(), QString("Record"));
    QCOMPARE(items[2]->toolTip(), QString("Always fails"));

    QTest::mouseClick(menuButton, Qt::LeftButton);
    // The popup opens through the event loop, so QTRY_VERIFY waits for it. It must open at the
    // button's left edge and not above its top.
    QTRY_VERIFY(f.view->PopupMenu()->isVisible());
    QCOMPARE(f.view->PopupMenu()->pos().x(), menuButton->mapToGlobal(QPoint(0, 0)).x());
    QVERIFY(f.view->PopupMenu()->pos().y() >= menuButton->mapToGlobal(QPoint(0, 0)).y());
    f.view->PopupMenu()->close();

    // Two groups: two command tool bars besides the menu's.
    QList<QToolButton*> buttons;
    // Only buttons carrying a default action are counted. Two are expected, one for each command
    // group, besides the menu's button.
    for (QToolButton* button : f.view->findChildren<QToolButton*>())
        if (button->defaultAction() != nullptr)
            buttons << button;
    QCOMPARE(buttons.size(), 2);
}

void PageViewTest::columnsAsDeclared() {
    Fixture f;
    TDBGrid* grid = f.view->DBG();
    QAbstractItemModel* model = f.view->Model();
    // Four columns are declared, the last one hidden. Name must be at least 120 pixels wide and
    // wider than the number column.
    QCOMPARE(model->columnCount(), 4);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString("No."));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QString("Price"));
    QVERIFY(grid->isColumnHidden(3));
    QVERIFY(!grid->isColumnHidden(1));
    QVERIFY(grid->columnWidth(1) >= 120);
    QVERIFY(grid->columnWidth(1) > grid->columnWidth(0));
    // A row is added because alignment and font are read per cell.
    f.page.Add(1, "A", "2");
    const auto alignment = [&](int column) {
        return model->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    };
    QVERIFY(alignment(2) & Qt::AlignRight);
    QVERIFY(alignment(1) & Qt::AlignLeft);
    // Texts in the printer's fixed pitch, numbers in the grid's font.
    QVERIFY(model->index(0, 1).data(Qt::FontRole).value<QFont>().fixedPitch() ||
            model->index(0, 1).data(Qt::FontRole).value<QFont>().styleHint() == QFont::Monospace);
    // A text column passes if its font reports fixed pitch either by the flag or by the Monospace
    // hint. The price column returns no font, which leaves the grid's own.
    QVERIFY(!model->index(0, 2).data(Qt::FontRole).isValid());
    // Uniform rows.
    QCOMPARE(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

void PageViewTest::downOnTheLastRowAppends() {
    Fixture f;
    f.page.Add(1, "First");
    f.page.Add(2, "Second");
    MemTable& table = f.page.MemTable;
    f.Select(0);
    // With two rows, the first Down only moves from row 0 to row 1. The second, on the last row,
    // starts an insert, adds row 2 and makes it current.
    QTest::keyClick(f.view->DBG(), Qt::Key_Down); // an ordinary move
    QCOMPARE(f.view->Model()->rowCount(), 2);
    QTest::keyClick(f.view->DBG(), Qt::Key_Down);
    QCOMPARE(table.State(), TableState::Insert);
    QCOMPARE(f.view->Model()->rowCount(), 3);
    QCOMPARE(f.view->DBG()->currentIndex().row(), 2);
    // A new row nobody has typed into is not followed by another one.
    QTest::keyClick(f.view->DBG(), Qt::Key_Down);
    // A third Down on that untouched new row neither adds another row nor reports an error.
    QCOMPARE(f.view->Model()->rowCount(), 3);
    QVERIFY(f.errors.empty());

    // With the first permission set to false, the same Down on the only row leaves the table in
    // browse with one row.
    Fixture fixed;
    fixed.page.Add(1, "Only");
    fixed.page.SetPermissions({false, true, true});
    fixed.Select(0);
    QTest::keyClick(fixed.view->DBG(), Qt::Key_Down);
    QCOMPARE(fixed.page.MemTable.State(), TableState::Browse);
    QCOMPARE(fixed.view->Model()->rowCount(), 1);
}

void PageViewTest::computedColumnsAreDimmed() {
    tillora::test::ScriptedHost host;
    // A real cliche page set up for model 24, and a view built with empty Services.
    TfrmFrameCliche page(host, PageNamed("cliche"));
    page.SetupForModel(24);
    TPageView view(page, {});
    MemTable& table = page.MemTable;
    table.Append();
    table.FieldByName("Line").SetAsInteger(1);
    table.FieldByName("Text").SetAsString("HELLO");
    table.Post();
    QAbstractItemModel* model = view.Model();
    const int useLength = 2;
    // Column 2 is a computed count. Its header is "*", its tooltip explains it, and its cells are
    // dark grey, while the ordinary Text column sets no foreground.
    QCOMPARE(model->headerData(useLength, Qt::Horizontal).toString(), QString("*"));
    QVERIFY(model->headerData(useLength, Qt::Horizontal, Qt::ToolTipRole)
                .toString()
                .startsWith("Characters left on the line"));
    QCOMPARE(model->index(0, useLength).data(Qt::ForegroundRole).value<QColor>(),
             QColor(Qt::darkGray));
    QVERIFY(!model->index(0, 1).data(Qt::ForegroundRole).isValid());
}

void PageViewTest::actionErrorsGoToTheErrorBox() {
    Fixture f;
    // The failing command's error reaches the fixture through the view's error service, carrying
    // the action's message.
    f.view->findChild<QAction*>("acFail")->trigger();
    QCOMPARE(f.errors, std::vector<std::string>{"The command failed"});
}

// QTEST_MAIN supplies main and the application. The moc include is needed because a Q_OBJECT class
// is declared in this .cpp.
QTEST_MAIN(PageViewTest)
#include "PageViewTest.moc"
