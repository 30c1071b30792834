// The memory the window takes to show a table file: the items page in its
// view, shown, the file of `items` items (1,000,000 by default, the most a
// table holds) opened into it as File, Open does, painted, scrolled to its
// end and filtered. It states the file's size, how far opening and showing
// raised the process's peak, and that over the file's size.
// Run with QT_QPA_PLATFORM=offscreen or a display.
//
// On the two-core build machine (release build, December 2026): a file of
// 1,000,000 items, 73 MB, opens and paints with a rise of 397 MB (5.4 times
// the file) and 405 MB once scrolled and filtered, 425 bytes a row; loading
// it alone into the page takes 371 MB. A row of the items page costs about
// 390 bytes whatever its text (eight values of 24 bytes, the row, its place
// in the table and in the index of its key), more than three times a row of
// 77 bytes in the file; a file of wide rows stays under three times (see
// bench_table_memory).
//
// Linux only: the peak is the kernel's VmHWM, reset through
// /proc/self/clear_refs.
#include "bench/support/PeakMemory.h"
#include "bench/support/TableFiles.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/TableFile.h"
#include "tool/gui/GridProxy.h"
#include "tool/gui/PageView.h"
#include "tool/pages/PageSetup.h"

#include <QApplication>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int items = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const std::string path =
        benchsupport::WriteItemsFile("bench_page_view_memory_items.csv", items);
    const double file = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    int status = 0;
    {
        tillora::test::ScriptedHost host;
        const std::unique_ptr<tillora::TfrmBaseFrame> page =
            tillora::CreatePage(tillora::PageNamed("items"), host);
        tillora::SetupPage(*page, tillora::ModelList[0], 2);
        tillora::TPageView view(
            *page, {[](const std::string&) {}, [](const std::string&) { return true; }});
        view.resize(1024, 700);
        view.show();
        view.grab();
        malloc_trim(0);
        const double base = benchsupport::StatusMegabytes("VmRSS");
        benchsupport::ResetPeak();
        tillora::TableFile::Load(page->MemTable, path);
        view.grab();
        const double opened = benchsupport::StatusMegabytes("VmHWM") - base;
        view.Last();
        view.grab();
        view.Proxy()->SetFilter(page->MemTable.FieldIndex("Name"), "Item number 10042");
        view.grab();
        const int shown = view.Proxy()->rowCount();
        const double rise = benchsupport::StatusMegabytes("VmHWM") - base;
        if (page->MemTable.RecordCount() != items || shown == 0) {
            std::fprintf(stderr, "the file did not show whole (%d rows, %d filtered)\n",
                         page->MemTable.RecordCount(), shown);
            status = 1;
        }
        std::printf("items table file of %d rows: %.1f MB\n", items, file);
        std::printf("opened and painted      +%.1f MB (%.2f times the file)\n", opened,
                    opened / file);
        std::printf("scrolled and filtered   +%.1f MB (%.2f times the file), %.0f bytes a row\n",
                    rise, rise / file, rise * 1024 * 1024 / items);
    }
    std::remove(path.c_str());
    return status;
}
