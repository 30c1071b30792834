// Price lists as shops hand them over (delimited text in any encoding): the
// import must refuse rows or take them, and what it took must export and
// import back the same.
#include "fuzz/FuzzTarget.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/exchange/DelimitedText.h"
#include "tool/exchange/LastKnownState.h"
#include "tool/exchange/SheetExport.h"
#include "tool/exchange/SheetImport.h"
#include "tool/pages/FramePLUDatabase_QX_700_PLUS.h"
#include "tool/pages/PageSetup.h"

#include <cstdlib>
#include <string>

namespace {

// Imports `text` into the page; false when the sheet is refused whole.
bool Import(tillora::TfrmBaseFrame& page, std::string_view text) {
    using namespace tillora;
    try {
        const Sheet sheet = ReadDelimitedText(text, {});
        ImportSheet(page, sheet, MatchColumns(page.MemTable, page.Columns(), sheet.Header));
    } catch (const Error&) {
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tillora;
    test::ScriptedHost host;
    TfrmPLUDatabase_QX_700_PLUS page(host, PageNamed("items"));
    SetupPage(page, ModelList[0], 2);
    if (!Import(page, std::string_view(reinterpret_cast<const char*>(data), size)) ||
        page.MemTable.IsEmpty())
        return 0;
    // The same rows come back; a price the page's default left as "0" comes
    // back as the amount it is ("0.00").
    TfrmPLUDatabase_QX_700_PLUS again(host, PageNamed("items"));
    SetupPage(again, ModelList[0], 2);
    if (!Import(again, CsvForSpreadsheets(page.MemTable)) ||
        again.MemTable.RecordCount() != page.MemTable.RecordCount())
        std::abort();
    for (int row = 0; row < page.MemTable.RecordCount(); ++row)
        if (!SameRow(page.MemTable, row, again.MemTable, row))
            std::abort();
    return 0;
}
