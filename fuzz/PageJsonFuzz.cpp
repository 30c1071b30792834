// JSON rows as programs send them (the HTTP API's PUT and PATCH): the page
// must refuse rows or take them, and what it took must come back the same
// through its own JSON.
#include "fuzz/FuzzTarget.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/exchange/LastKnownState.h"
#include "tool/exchange/PageJson.h"
#include "tool/pages/FramePLUDatabase_QX_700_PLUS.h"
#include "tool/pages/PageSetup.h"

#include <QJsonDocument>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tillora;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!document.isArray())
        return 0;
    test::ScriptedHost host;
    TfrmPLUDatabase_QX_700_PLUS page(host, PageNamed("items"));
    SetupPage(page, ModelList[0], 2);
    TakeJsonRows(page, document.array(), ImportMode::Replace);
    TfrmPLUDatabase_QX_700_PLUS again(host, PageNamed("items"));
    SetupPage(again, ModelList[0], 2);
    const ImportReport back = TakeJsonRows(
        again, PageJson(page.Info(), page)[QStringLiteral("rows")].toArray(), ImportMode::Replace);
    if (!back.Problems.empty() || again.MemTable.RecordCount() != page.MemTable.RecordCount())
        std::abort();
    for (int row = 0; row < page.MemTable.RecordCount(); ++row)
        if (!SameRow(page.MemTable, row, again.MemTable, row))
            std::abort();
    return 0;
}
