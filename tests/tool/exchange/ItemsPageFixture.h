#pragma once
// The items page of the first model, set up as the window sets it up, for
// the tests that import into it and export from it.
#include "common/Cp1251.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/TableFile.h"
#include "tool/pages/FramePLUDatabase_QX_700_PLUS.h"
#include "tool/pages/PageSetup.h"

#include <string>

namespace tillora {

class ItemsPage : public TfrmPLUDatabase_QX_700_PLUS {
public:
    explicit ItemsPage(test::ScriptedHost& host)
        : TfrmPLUDatabase_QX_700_PLUS(host, PageNamed("items")) {
        SetupPage(*this, ModelList[0], 2);
    }
    // The table file's text without its header: the rows as they stand.
    std::string Rows() const {
        const std::string text = TableFile::Write(MemTable);
        return cp1251::ToUtf8(text.substr(text.find('\n') + 1));
    }
};

} // namespace tillora
