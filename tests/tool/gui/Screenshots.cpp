// Not a test: renders the main window (reading the header lines from the
// server named in the settings file), the progress window and the dialogs
// into PNG files, to look at them, and a sheet of the built-in icons. The logo
// page shows PICTURE when given.
//   tillora_gui_screenshots SETTINGS.INI OUTPUT_DIR [PICTURE]
#include "tests/tool/gui/WindowSupport.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/exchange/DelimitedText.h"
#include "tool/gui/AboutBox.h"
#include "tool/gui/ConCfg.h"
#include "tool/gui/FilterBar.h"
#include "tool/gui/GridProxy.h"
#include "tool/gui/HistoryWindow.h"
#include "tool/gui/Icons.h"
#include "tool/gui/ImportDialog.h"
#include "tool/gui/Main.h"
#include "tool/gui/MemTableModel.h"
#include "tool/gui/PageView.h"
#include "tool/gui/SmallProgressForm.h"
#include "tool/history/HistoryDatabase.h"
#include "tool/history/HistoryStore.h"
#include "tool/pages/PageSetup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace tillora;

namespace {

// Every built-in image at the sizes the window uses, named below.
QImage IconSheet() {
    // Lists the file names under the resource folder ":/icons" and lays them out six to a row,
    // each cell 200 by 64 pixels.
    const QStringList files = QDir(QStringLiteral(":/icons")).entryList(QDir::Files);
    const int columns = 6;
    const QSize cell(200, 64);
    // The row count rounds up, so a partly filled last row still gets space: 13 files give (13 +
    // 5) / 6 = 3 rows, and the sheet is 1200 by 192 pixels.
    QImage sheet(cell.width() * columns,
                 cell.height() * static_cast<int>((files.size() + columns - 1) / columns),
                 QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (qsizetype i = 0; i < files.size(); ++i) {
        // File i goes in column i % 6 and row i / 6, so i = 7 lands at (200, 64).
        const QPoint at(cell.width() * static_cast<int>(i % columns),
                        cell.height() * static_cast<int>(i / columns));
        const QIcon icon(":/icons/" + files[i]);
        // Each cell shows the icon at 20 and at 40 pixels, with its base name beneath at y + 46.
        p.drawPixmap(at + QPoint(4, 4), icon.pixmap(20, 20));
        p.drawPixmap(at + QPoint(32, 4), icon.pixmap(40, 40));
        p.drawText(QRect(at + QPoint(4, 46), QSize(cell.width() - 8, 16)), Qt::AlignLeft,
                   QFileInfo(files[i]).baseName());
    }
    return sheet;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(AppIcon());
    // Both the settings file and the output folder are needed; with fewer arguments the program
    // returns 2 before any window is built.
    if (argc < 3)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[2]));
    MainDialogs dialogs;
    // Every message box is answered yes, so no question stops the run.
    dialogs.MsgBox = [](const MsgBoxRequest&) { return kIdYes; };
    const QString picture = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    // Every file dialog returns PICTURE, or an empty name when none was given.
    dialogs.ChooseFile = [picture](const FileDialogRequest&) { return ChosenFile{picture, {}}; };
    TfmMain window(QString::fromLocal8Bit(argv[1]), &CreatePage, dialogs);
    window.show();
    // Picks the "Cliche" tab; if several tabs had that title, the last one would stay current.
    for (int i = 0; i < window.pcFrames->count(); ++i)
        if (window.pcFrames->tabText(i) == "Cliche")
            window.pcFrames->setCurrentIndex(i);
    // The read runs only if the current view has that action.
    if (QAction* read = window.CurrentView()->findChild<QAction*>("acReadCliche"))
        read->trigger();
    window.CurrentView()->DBG()->selectRow(1);
    // Lets the window paint the read and the selection before it is grabbed.
    QApplication::processEvents();
    window.grab().save(out.filePath("main.png"));

    // Every page as it shows what it read (or its empty table).
    for (int i = 0; i < window.pcFrames->count(); ++i) {
        window.pcFrames->setCurrentIndex(i);
        TfrmBaseFrame* page = window.CurrentPage();
        if (page == nullptr)
            continue;
        // Tries a read-all action first and a report second, and runs only the first one the page
        // has.
        for (ActionRole role : {ActionRole::ReadAll, ActionRole::Report})
            if (const PageAction* read = page->FindAction(role)) {
                window.CurrentView()->RunAction(*read);
                break;
            }
        // The picture is loaded only when one was given and the view has that button.
        if (QAction* load = window.CurrentView()->findChild<QAction*>("ToolButton7");
            load != nullptr && !picture.isEmpty())
            load->trigger();
        QApplication::processEvents();
        // The file is named after the page's short name, or after the tab index when the view's
        // object name is not a known page.
        const PageInfo* info = FindPage(window.CurrentView()->objectName().toStdString());
        window.grab().save(
            out.filePath(QString("page-%1.png")
                             .arg(info ? QString::fromUtf8(info->ShortName.data(),
                                                           static_cast<int>(info->ShortName.size()))
                                       : QString::number(i))));
    }
    // The items page with 2,000 rows, by price from the dearest, department
    // 3 only; a few rows changed since they were written.
    test::ShowTab(window, "Items");
    // Runs only when the Items view has a filter bar.
    if (TPageView* items = window.CurrentView(); items->FilterBar() != nullptr) {
        MemTable& table = items->Table();
        table.EmptyTable();
        test::FillItems(table, 2000);
        // The baseline is taken after the fill and before the edits below, so the three edited
        // rows differ from it.
        items->TakeBaseline();
        for (int row : {1, 6, 11}) {
            // SetRecNo is given row + 1, so rows 1, 6 and 11 become record numbers 2, 7 and 12.
            table.SetRecNo(row + 1);
            table.Edit();
            table.FieldByName("Prc").SetText("99.99");
            table.Post();
        }
        // Finds the column whose field is "Prc"; the bound stops the search on the last column if
        // no column matches.
        int price = 0;
        while (price + 1 < items->Model()->columnCount() &&
               items->Model()->Columns()[static_cast<std::size_t>(price)].FieldName != "Prc")
            ++price;
        // The column is clicked twice, and the header's indicator is then set to descending to
        // match.
        items->Proxy()->ClickColumn(price);
        items->Proxy()->ClickColumn(price);
        items->DBG()->horizontalHeader()->setSortIndicatorShown(true);
        items->DBG()->horizontalHeader()->setSortIndicator(price, Qt::DescendingOrder);
        // The filter keeps department 3 in the "Stn" column.
        items->FilterBar()->SetValue(table.FieldIndex("Stn"), "3");
        items->First();
        items->DBG()->scrollToTop();
        QApplication::processEvents();
        window.grab().save(out.filePath("items-2000.png"));
    }
    // A price list whose prices read two ways, and a date where a price goes.
    if (TfrmBaseFrame* items = window.CurrentPage()) {
        // The dialog gets the parsed rows, a file name to show, and a function that builds a fresh
        // page of the same kind, set up with the first model.
        TImportDialog import(
            *items,
            ReadDelimitedText("Код\tНаименование\tЦена\tБаркод\n1\tХляб\t1,299\t4600000000008\n"
                              "2\tМляко\t2,500\t600000000008\n3\tСирене\t12,990\t\n",
                              {}),
            QStringLiteral("prices.tsv"),
            [items, &window] {
                auto page = CreatePage(items->Info(), window);
                SetupPage(*page, ModelList[0], 2);
                return page;
            },
            &window);
        import.show();
        import.Check();
        QApplication::processEvents();
        import.grab().save(out.filePath("import.png"));
        import.hide();
    }
    // Returns to the "Cliche" tab, so the popup menu grabbed at the end comes from that view.
    for (int i = 0; i < window.pcFrames->count(); ++i)
        if (window.pcFrames->tabText(i) == "Cliche")
            window.pcFrames->setCurrentIndex(i);

    // The progress window is filled in by hand with fixed figures; no operation runs behind it.
    TSmallProgressForm progress(&window);
    progress.setWindowTitle("Write ALL items into ECR 1");
    progress.SetPageName("Items");
    progress.SetTotal(2000);
    progress.eStat->setText("Record of the row 730 from table 0");
    progress.pbRows->setValue(730);
    progress.lRows->setText("Row 730 of 2000, 312 rows/s, 0:04 left");
    progress.show();
    progress.grab().save(out.filePath("progress.png"));
    progress.hide();

    TfmConCfg connection(&window);
    connection.eIP->setText("127.0.0.1");
    connection.ePort->setText("4999");
    connection.ePW->setText("********");
    connection.show();
    connection.grab().save(out.filePath("connection.png"));
    // 70000 is beyond the largest TCP port, 65535.
    connection.ePort->setText("70000"); // OK waits, and says why
    QApplication::processEvents();
    connection.grab().save(out.filePath("connection-bad-port.png"));
    connection.hide();

    // The sales history: a fresh database, then two registers over ten days
    // with days between their snapshots.
    QTemporaryDir history;
    {
        // A database file that is new and empty; OnCollect does nothing, so no collection can
        // start from this window.
        THistoryWindow fresh(history.filePath("fresh.sqlite").toStdString());
        fresh.OnCollect = [] {};
        fresh.OpenDatabase();
        fresh.show();
        QApplication::processEvents();
        fresh.grab().save(out.filePath("history-empty.png"));
    }
    const std::string database = history.filePath("history.sqlite").toStdString();
    {
        // This block ends before the window below opens the same file, so the database and the
        // store are destroyed first.
        THistoryDatabase db(database);
        THistoryStore store(db);
        const auto departments = [](int day) {
            // Each day's figures grow with the day: on day 3, Bread has quantity 3 and 1000 + 1050
            // = 2050 cents, and Milk has quantity 6 and 800 + 360 = 1160 cents.
            const auto money = [](int cents) { return Fixed::FromRaw(cents * 100LL); };
            return PageReport{"departments-report",
                              {{"QTY", "Quantity", 3}, {"Sum", "Turnover", 2}},
                              {{1, "Bread", {Fixed::FromInt(day), money(1000 + 350 * day)}},
                               {2, "Milk", {Fixed::FromInt(2 * day), money(800 + 120 * day)}}}};
        };
        for (int day : {1, 2, 3, 5, 6, 9})
            store.Store({{"north", "10.0.0.1", 4999, 1},
                         QDateTime(QDate(2026, 3, day), QTime(21, 0)),
                         "v",
                         {departments(day)}});
        // The south register is given the figures of day + 3, so its two snapshots match the
        // north's figures for days 5 and 10.
        for (int day : {2, 7})
            store.Store({{"south", "10.0.0.2", 4999, 1},
                         QDateTime(QDate(2026, 3, day), QTime(21, 0)),
                         "v",
                         {departments(day + 3)}});
    }
    THistoryWindow sales(database);
    sales.OpenDatabase();
    auto* report = sales.findChild<QComboBox*>("cbReport");
    // Selects the report by its stored key rather than by its position in the list.
    report->setCurrentIndex(report->findData(QStringLiteral("departments-report")));
    sales.findChild<QDateEdit*>("edFrom")->setDate(QDate(2026, 3, 1));
    sales.findChild<QDateEdit*>("edTo")->setDate(QDate(2026, 3, 10));
    sales.findChild<QCheckBox*>("chPerRegister")->setChecked(true);
    sales.show();
    QApplication::processEvents();
    sales.grab().save(out.filePath("history.png"));
    sales.hide();

    TAboutBox about(QString::fromStdString(window.AppTitle()), AppIcon(), &window);
    about.show();
    about.grab().save(out.filePath("about.png"));
    about.hide();

    // Each menu pops up at the window's top-left corner, is grabbed, and is saved under its object
    // name.
    for (QMenu* menu :
         {window.miFile, window.miEdit, window.miConfig, window.CurrentView()->PopupMenu()}) {
        menu->popup(window.mapToGlobal(QPoint(0, 0)));
        menu->grab().save(out.filePath("menu-" + menu->objectName() + ".png"));
        menu->hide();
    }
    IconSheet().save(out.filePath("icons.png"));
    return 0;
}
