// The bulk changes of a full items page in the window, as the user makes
// them: the price change's preview and its apply as one step, the undo and
// redo of that step, an import that replaces every row and its undo. Each
// must stay well under half a second for 30,000 rows. Run with
// QT_QPA_PLATFORM=offscreen or a display; the first argument is the row
// count (30,000 by default).
#include "bench/support/Millis.h"
#include "tests/support/ScriptedHost.h"
#include "tests/tool/gui/WindowSupport.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/gui/PageView.h"
#include "tool/gui/PriceChangeDialog.h"
#include "tool/pages/PageSetup.h"
#include "tool/shell/ModelList.h"

#include <QApplication>
#include <QDoubleSpinBox>

#include <chrono>
#include <cstdio>
#include <functional>

using benchsupport::Millis;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 30000;
    tillora::test::ScriptedHost host;
    const tillora::PageInfo* info = tillora::FindPage("items");
    if (info == nullptr)
        return 1;
    std::unique_ptr<tillora::TfrmBaseFrame> page = tillora::CreatePage(*info, host);
    tillora::SetupPage(*page, tillora::EcrModel(1), 2);
    tillora::TPageView view(*page,
                            {[](const std::string&) {}, [](const std::string&) { return true; }});
    view.resize(1000, 700);
    view.show();
    tillora::MemTable& table = page->MemTable;
    tillora::test::FillItems(table, rows);
    tillora::EditJournal& journal = view.Journal();
    journal.Clear();
    view.grab();

    tillora::TPriceChangeDialog dialog(*page, {});
    dialog.By()->setValue(10);
    const double preview = Millis([&] {
        dialog.Preview();
        dialog.grab();
    });
    const double apply = Millis([&] {
        journal.BeginStep();
        dialog.Apply();
        journal.EndStep();
        view.grab();
    });
    const double undo = Millis([&] {
        view.Undo();
        view.grab();
    });
    const double redo = Millis([&] {
        view.Redo();
        view.grab();
    });
    // An import that replaces the page's rows: the rows after it are the
    // same number, each changed.
    const double import = Millis([&] {
        journal.RecordWhole([&] {
            table.EmptyTable();
            tillora::test::FillItems(table, rows);
        });
        view.grab();
    });
    const double undoImport = Millis([&] {
        view.Undo();
        view.grab();
    });
    std::printf("rows                          %d\n", rows);
    std::printf("price change preview + paint  %.1f ms\n", preview);
    std::printf("price change apply + paint    %.1f ms\n", apply);
    std::printf("undo the change + paint       %.1f ms\n", undo);
    std::printf("redo the change + paint       %.1f ms\n", redo);
    std::printf("import replacing every row    %.1f ms\n", import);
    std::printf("undo the import + paint       %.1f ms\n", undoImport);
    return 0;
}
