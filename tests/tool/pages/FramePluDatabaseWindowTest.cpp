// The items page in the main window against a real kassgate with its
// simulated register: its tool bars and menu, the grid's selection driving
// the "selected" commands through the progress window, and typed prices.
#include "tests/support/KassgateProcess.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/gui/Main.h"
#include "tool/gui/MemTableModel.h"
#include "tool/gui/PageView.h"
#include "tool/gui/SmallProgressForm.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace tillora;

namespace {

// Records the progress windows that were shown.
class ProgressWatcher final : public QObject {
public:
    // Titles of every progress window that became visible while the watcher lived, in the order
    // they were shown.
    QStringList Captions;

    // The filter sits on the whole application because the progress form is created inside the
    // command, so there is no object to attach it to beforehand; the destructor removes it so a
    // watcher on the stack does not outlive its test.
    ProgressWatcher() { qApp->installEventFilter(this); }
    ~ProgressWatcher() override { qApp->removeEventFilter(this); }

    // Only Show events of a progress form are recorded, and the function always returns false so
    // every event still reaches its target and the form behaves as without the watcher.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (auto* form = qobject_cast<TSmallProgressForm*>(object))
            if (event->type() == QEvent::Show)
                Captions << form->windowTitle();
        return false;
    }
};

// Separators become "-" so a tool bar or menu can be compared as one list of strings, with their
// position kept.
QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (QAction* action : actions)
        texts << (action->isSeparator() ? QString("-") : action->text());
    return texts;
}

} // namespace

class ItemsPageWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void toolBarsAndMenu();
    void selectedWriteFromTheGridThroughTheProgressWindow();
    void aRefusedTypedPriceKeepsTheFormerValue();

private:
    // Both go through the current page, which is the items page only because initTestCase selects
    // tab 0.
    TPageView* View() const { return main_->CurrentView(); }
    MemTable& Table() const { return main_->CurrentPage()->MemTable; }
    // Looks the action up by object name among the view's children; a failed QVERIFY returns only
    // from this helper, so the calling test goes on and fails later.
    void Trigger(const char* name) {
        QAction* action = View()->findChild<QAction*>(name);
        QVERIFY(action != nullptr);
        action->trigger();
    }
    // The price goes in as text so the page's own parsing applies, and Post ends the row before
    // the next Append.
    void Add(int plu, const char* name, const char* price) {
        Table().Append();
        Table().FieldByName("PLU").SetAsInteger(plu);
        Table().FieldByName("Name").SetText(name);
        Table().FieldByName("Prc").SetText(price);
        Table().Post();
    }
    // Column 0 of the table holds the PLU; the result is -1 when no row has it.
    int RowOf(int plu) {
        for (int row = 0; row < Table().RecordCount(); ++row)
            if (Table().RowValue(row, 0).AsInteger() == plu)
                return row;
        return -1;
    }

    // Holds the ini file for the whole run, so the window can read it after initTestCase returns.
    QTemporaryDir dir_;
    std::unique_ptr<test::KassgateProcess> kassgate_;
    std::unique_ptr<TfmMain> main_;
    std::vector<std::string> errors_;
    std::vector<std::string> questions_;
};

// Order matters: the kassgate must run first so its port can be written into the ini that the main
// window reads when it is constructed.
void ItemsPageWindowTest::initTestCase() {
    kassgate_ = std::make_unique<test::KassgateProcess>();
    const int port = kassgate_->Port();
    const QString ini = dir_.filePath("items.INI");
    QSettings settings(ini, QSettings::IniFormat);
    settings.setValue("SETTINGS/ServerIP", "127.0.0.1");
    settings.setValue("SETTINGS/ServerPort", port);
    // Flushes the values to disk before TfmMain opens the same file.
    settings.sync();
    MainDialogs dialogs;
    // Error boxes are collected in errors_ and every other kind in questions_; answering kIdYes
    // lets each confirmation go on to the command.
    dialogs.MsgBox = [this](const MsgBoxRequest& request) {
        (request.Kind == mkError ? errors_ : questions_).push_back(request.Text);
        return kIdYes;
    };
    main_ = std::make_unique<TfmMain>(ini, &CreatePage, dialogs);
    main_->show();
    // The items page is expected on the first tab, and later helpers depend on it being current.
    QCOMPARE(main_->pcFrames->tabText(0), QString("Items"));
    main_->pcFrames->setCurrentIndex(0);
}

// The window goes before the process it talks to.
void ItemsPageWindowTest::cleanupTestCase() {
    main_.reset();
    kassgate_.reset();
}

// Starts each test with no recorded messages and no selected rows, so one test's selection cannot
// reach the next.
void ItemsPageWindowTest::init() {
    errors_.clear();
    questions_.clear();
    View()->ClearSelection();
}

void ItemsPageWindowTest::toolBarsAndMenu() {
    QStringList bars;
    for (const char* name : {"ToolBar_Read", "ToolBar_Write", "ToolBar_Delete"}) {
        auto* bar = View()->findChild<QToolBar*>(name);
        QVERIFY2(bar != nullptr, name);
        bars << Texts(bar->actions()).join(" ");
    }
    QCOMPARE(bars, QStringList({"Read all lines - Read selected items",
                                "Write all lines - Write selected lines",
                                "Delete all lines - Delete selected lines"}));
    QCOMPARE(
        Texts(View()->PopupMenu()->actions()),
        QStringList({"Read all lines", "Read selected items", "-", "Write all lines",
                     "Write selected lines", "-", "Delete all lines", "Delete selected lines"}));
    // Extended selection is what lets several rows be selected at once, as the write test does.
    QCOMPARE(View()->DBG()->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(View()->DBG()->tabKeyNavigation());
}

void ItemsPageWindowTest::selectedWriteFromTheGridThroughTheProgressWindow() {
    ProgressWatcher watcher;
    Table().EmptyTable();
    Add(901, "FIRST", "1.10");
    Add(902, "SECOND", "2.20");
    Add(903, "THIRD", "3.30");
    // Two rows selected in the grid, the current one elsewhere.
    View()->DBG()->setCurrentIndex(View()->GridIndex(RowOf(902), 1));
    QItemSelectionModel* selection = View()->DBG()->selectionModel();
    selection->clearSelection();
    for (int plu : {901, 903})
        selection->select(View()->GridIndex(RowOf(plu), 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Trigger("acWriteSelectedItems");
    QCOMPARE(errors_, std::vector<std::string>{});
    QCOMPARE(questions_, std::vector<std::string>{"Write selected items to ECR\r\nAre you sure ?"});
    QCOMPARE(watcher.Captions, QStringList{"Write selected items into ECR 1"});
    QCOMPARE(Table().FieldByName("PLU").AsInteger(), 902); // back to the remembered item

    // Without a selection the current row is written.
    questions_.clear();
    View()->ClearSelection();
    // NoUpdate moves the current index without selecting anything, so the command takes the path
    // for the current item.
    selection->setCurrentIndex(View()->GridIndex(RowOf(902), 1), QItemSelectionModel::NoUpdate);
    QCOMPARE(Table().FieldByName("PLU").AsInteger(), 902);
    Table().Edit();
    Table().FieldByName("Name").SetText("SECOND NEW");
    Table().Post();
    Trigger("acWriteSelectedItems");
    QCOMPARE(errors_, std::vector<std::string>{});
    QCOMPARE(questions_, std::vector<std::string>{"Write current item to ECR\r\nAre you sure ?"});

    // What the register holds now, read back through the window.
    Trigger("acReadAllItems");
    QCOMPARE(errors_, std::vector<std::string>{});
    QVERIFY(watcher.Captions.contains("Read ALL items from ECR 1"));
    // The register holds its own items too, so only a lower bound on the count is checked.
    QVERIFY(Table().RecordCount() > 3); // the demo items too
    const int first = RowOf(901);
    QVERIFY(first >= 0);
    QCOMPARE(Table().RowValue(first, 1).AsText(), std::string("FIRST"));
    QCOMPARE(Table().RowValue(RowOf(902), 1).AsText(), std::string("SECOND NEW"));
    // Field index 3 of the table is the price, while the grid shows the price in column 4.
    QCOMPARE(Table().RowValue(RowOf(903), 3).AsText(), std::string("3.30"));
    QCOMPARE(View()->Model()->rowCount(), Table().RecordCount());
    // After the read exactly one row is selected.
    QCOMPARE(selection->selectedRows().size(), 1); // the read moved to the first row
}

void ItemsPageWindowTest::aRefusedTypedPriceKeepsTheFormerValue() {
    Table().EmptyTable();
    Add(1, "MILK", "2.49");
    int priceColumn = -1;
    // The column is found by its header instead of a fixed index; the last match wins.
    for (int column = 0; column < View()->Model()->columnCount(); ++column)
        if (View()->Model()->headerData(column, Qt::Horizontal).toString() == "Price")
            priceColumn = column;
    QCOMPARE(priceColumn, 4);
    const QModelIndex price = View()->Model()->index(0, priceColumn);
    // A comma is refused: setData returns false and the page reports the column and the raw text.
    QVERIFY(!View()->Model()->setData(price, "12,5"));
    // The page's message, then the column and what was typed.
    QCOMPARE(errors_, std::vector<std::string>{"Incorrect sum!\r\nPrice: \"12,5\""});
    // The refused entry leaves the model's former value in place.
    QCOMPARE(price.data().toString(), QString("2.49"));
    QVERIFY(View()->Model()->setData(price, "12.5"));
    // The accepted value is shown with two decimals: "12.5" becomes "12.50".
    QCOMPARE(price.data().toString(), QString("12.50"));
    // The table field only changes once the row is posted from the view.
    View()->PostRow();
    QCOMPARE(Table().FieldByName("Prc").AsText(), std::string("12.50"));
}

QTEST_MAIN(ItemsPageWindowTest)
#include "FramePluDatabaseWindowTest.moc"
