// How the page view copes with a full item table: showing 30,000 rows after a
// command (one model reset), painting, jumping to the end, selecting all and
// editing and posting a row. Run with QT_QPA_PLATFORM=offscreen or a display.
#include "bench/support/Millis.h"
#include "tests/tool/gui/TestPage.h"
#include "tool/gui/GridProxy.h"
#include "tool/gui/PageView.h"

#include <QApplication>
#include <QScrollBar>

#include <chrono>
#include <cstdio>
#include <functional>

using benchsupport::Millis;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 30000;
    tillora::test::ScriptedHost host;
    tillora::test::TestPage page(host);
    tillora::TPageView view(page,
                            {[](const std::string&) {}, [](const std::string&) { return true; }});
    view.resize(900, 600);
    view.show();
    tillora::MemTable& table = page.MemTable;

    const double fill = Millis([&] {
        table.DisableControls();
        for (int i = 1; i <= rows; ++i) {
            table.Append();
            table.FieldByName("Id").SetAsInteger(i * 3);
            table.FieldByName("Name").SetAsString("ITEM " + std::to_string(i));
            table.FieldByName("Price").SetText(std::to_string(i % 100) + ".99");
            table.Post();
        }
        table.First();
        table.EnableControls(); // the one reset a command ends with
    });
    const double paint = Millis([&] { view.grab(); });
    const double toEnd = Millis([&] {
        view.Last();
        view.grab();
    });
    const double scroll = Millis([&] {
        QScrollBar* bar = view.DBG()->verticalScrollBar();
        for (int step = 0; step < 100; ++step) {
            bar->setValue(bar->maximum() * step / 100);
            view.DBG()->viewport()->grab();
        }
    });
    const double selectAll = Millis([&] {
        view.DBG()->selectAll();
        view.SyncSelection();
    });
    const std::size_t selected = page.Selection().size();
    const double edit = Millis([&] {
        view.First();
        table.Edit();
        table.FieldByName("Name").SetAsString("FIRST ITEM");
        view.PostRow();
        view.grab();
    });
    const double sort = Millis([&] {
        view.Proxy()->ClickColumn(1); // by name, as text
        view.grab();
    });
    const double reverse = Millis([&] {
        view.Proxy()->ClickColumn(1);
        view.grab();
    });
    const double filter = Millis([&] {
        view.Proxy()->SetFilter(table.FieldIndex("Price"), "5.99");
        view.grab();
    });
    const int shown = view.Proxy()->rowCount();
    const double unfilter = Millis([&] {
        view.Proxy()->SetFilter(table.FieldIndex("Price"), "");
        view.Proxy()->ShowPageOrder();
        view.grab();
    });
    // The marks of rows not written: the register's rows taken after a whole
    // read, then a paint that looks each shown row up.
    view.SetRegisterPlace({"127.0.0.1", 4999, 1, "bench"});
    const double baseline = Millis([&] { view.TakeBaseline(); });
    const double markedPaint = Millis([&] { view.grab(); });
    const double undo = Millis([&] {
        view.Journal().Undo(); // the edit of the first row
        view.grab();
    });
    std::printf("rows                         %d\n", rows);
    std::printf("fill + one reset             %.1f ms\n", fill);
    std::printf("first paint                  %.1f ms\n", paint);
    std::printf("jump to the last row + paint %.1f ms\n", toEnd);
    std::printf("100 scroll steps + paints    %.1f ms (%.2f ms a step)\n", scroll, scroll / 100);
    std::printf("select all + hand to page    %.1f ms (%zu rows selected)\n", selectAll, selected);
    std::printf("edit and post the first row  %.1f ms\n", edit);
    std::printf("sort by a text column + paint %.1f ms\n", sort);
    std::printf("reverse it + paint           %.1f ms\n", reverse);
    std::printf("filter by a value + paint    %.1f ms (%d rows shown)\n", filter, shown);
    std::printf("all rows, page order + paint %.1f ms\n", unfilter);
    std::printf("take the register's rows     %.1f ms\n", baseline);
    std::printf("paint with the marks         %.1f ms\n", markedPaint);
    std::printf("undo the edit + paint        %.1f ms\n", undo);
    return 0;
}
