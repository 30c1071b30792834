/*
 * Holds one constexpr table of every page, where each entry pairs a PageInfo with a factory made
 * from the Create template. Name lookup, per-model filtering and tab lookup all walk this table in
 * its order. The returned pointers and references point into the static array, so they stay valid
 * for the whole run. Two static_asserts tie the table to ModelList at compile time, so adding or
 * re-scoping a page without updating the model's FramesCount fails the build.
 */
#include "tool/catalog/PageCatalog.h"

#include "tool/data/Error.h"
#include "tool/pages/FrameCliche.h"
#include "tool/pages/FrameDepartments_QX_700_Plus.h"
#include "tool/pages/FrameFooter.h"
#include "tool/pages/FrameIPAddress.h"
#include "tool/pages/FrameKey_DP01_DP99.h"
#include "tool/pages/FrameLogoPlus.h"
#include "tool/pages/FrameOperators.h"
#include "tool/pages/FramePLUDatabase_QX_700_PLUS.h"
#include "tool/pages/FrameStGroup.h"
#include "tool/pages/FrameTable2QX700PLUS.h"
#include "tool/pages/FrameTable5QX700PLUS.h"
#include "tool/pages/FrameTypePayments.h"
#include "tool/reports/FramePLUDatabaseReport.h"
#include "tool/reports/FrameReportECRReg.h"
#include "tool/reports/FrameReportsDepartments.h"
#include "tool/reports/FrameReportsOperators.h"
#include "tool/reports/FrameReportsStGrp.h"

#include <fmt/printf.h>

#include <array>

namespace tillora {

namespace {

// One instantiation per page class lets every table entry hold a plain function pointer of the
// same type. The page is built with the host and with its own table entry.
template <class Page> std::unique_ptr<TfrmBaseFrame> Create(TPageHost& host, const PageInfo& info) {
    return std::make_unique<Page>(host, info);
}

// Short aliases keep the table rows on few lines.
constexpr PageGroup kProgramming = PageGroup::Programming;
constexpr PageGroup kSettings = PageGroup::Settings;
constexpr PageGroup kReports = PageGroup::Reports;

// Every page, in the tab order of the first model. A restore writes the
// departments and stock groups before the items that name them, and the IP
// settings, which restart the register, last and only when named.
constexpr std::array<PageInfo, 17> kPages{{
    {"items", "Items", 0, kProgramming, kAllModels, 2, RestoreWhen::Always,
     &Create<TfrmPLUDatabase_QX_700_PLUS>},
    {"departments", "Departments", 8, kProgramming, kAllModels, 0, RestoreWhen::Always,
     &Create<TfrmFrameDepartments_QX_700_Plus>},
    {"stock-groups", "Stock groups", 13, kProgramming, kAllModels, 1, RestoreWhen::Always,
     &Create<TfrmFrameStGroup>},
    {"payments", "Payments", 3, kProgramming, kAllModels, 10, RestoreWhen::Always,
     &Create<TfrmTypePayments>},
    {"cliche", "Cliche", 6, kProgramming, kAllModels, 10, RestoreWhen::Always,
     &Create<TfrmFrameCliche>},
    {"footer", "Footer", 7, kProgramming, kAllModels, 10, RestoreWhen::Always, &Create<TfrmFooter>},
    {"operators", "Operators", 2, kProgramming, kAllModels, 10, RestoreWhen::Always,
     &Create<TfrmFrameOperators>},
    {"logo", "Logo", 70, kProgramming, kAllModels, 10, RestoreWhen::Always,
     &Create<TfrmFrameLogo_QX_700_Plus>},
    {"configuration", "Configuration", 1, kSettings, kAllModels, 10, RestoreWhen::Always,
     &Create<TfrmFrameTable2QX700PLUS>},
    {"receipt-format", "Receipt format", 5, kSettings, kAllModels, 10, RestoreWhen::Always,
     &Create<TfrmFrameTable5QX700PLUS>},
    {"ip", "IP configuration", 14, kSettings, kModel1, 100, RestoreWhen::WhenNamed,
     &Create<TfrmFrameIpAddress>},
    {"keys", "The key parameters DP01..DP99", 12, kSettings, kAllModels, 10, RestoreWhen::Always,
     &Create<TfrmFrameKey_DP01_DP99>},
    {"groups-report", "Groups report", 50, kReports, kAllModels, 10, RestoreWhen::Always,
     &Create<TfrmFrameReportsStGrp>},
    {"departments-report", "Departments report", 51, kReports, kAllModels, 10, RestoreWhen::Always,
     &Create<TfrmFrameReportsDepartments>},
    {"operator-registers", "Operator registers", 52, kReports, kAllModels, 10, RestoreWhen::Always,
     &Create<TfrmFrameReportsOperators>},
    {"ecr-registers", "ECR registers", 53, kReports, kAllModels, 10, RestoreWhen::Always,
     &Create<TfrmFrameReportsECRREg>},
    {"items-report", "Items Report", 0, kReports, kAllModels, 10, RestoreWhen::Always,
     &Create<TfrmFramePLUDatabaseReport>},
}};

// Counts the entries whose Models include `modelIndex`. It is constexpr, so the static_assert
// below can evaluate it.
constexpr int CountOn(int modelIndex) {
    int n = 0;
    for (const PageInfo& page : kPages)
        n += OnModel(page.Models, modelIndex) ? 1 : 0;
    return n;
}

// Model i in ModelList is checked as index i + 1, so model indexes are 1-based. Each model's
// FramesCount must equal the number of entries available on it.
constexpr bool CountsMatch() {
    for (std::size_t i = 0; i < ModelList.size(); ++i)
        if (ModelList[i].FramesCount != CountOn(static_cast<int>(i) + 1))
            return false;
    return true;
}
static_assert(CountsMatch(), "FramesCount must match the pages of each model");
// The table must stay smaller than kMaxFrames.
static_assert(kPages.size() < kMaxFrames);

} // namespace

// The span views the static array itself and copies nothing.
std::span<const PageInfo> AllPages() {
    return kPages;
}

// A linear, case-sensitive search that returns the first match. The short names in the table are
// all distinct, so at most one entry matches.
const PageInfo* FindPage(std::string_view shortName) {
    for (const PageInfo& page : kPages)
        if (page.ShortName == shortName)
            return &page;
    return nullptr;
}

// The error text is "No page " followed by the name asked for.
const PageInfo& PageNamed(std::string_view shortName) {
    const PageInfo* page = FindPage(shortName);
    if (page == nullptr)
        throw Error("No page " + std::string(shortName));
    return *page;
}

// Keeps the table's order while filtering by each entry's Models. An entry marked kAllModels
// therefore appears for every model, and every other entry appears only for the models its value
// covers.
std::vector<const PageInfo*> ModelPages(const TEcrModel& model) {
    const int index = ModelIndex(model);
    std::vector<const PageInfo*> pages;
    for (const PageInfo& page : kPages)
        if (OnModel(page.Models, index))
            pages.push_back(&page);
    return pages;
}

// Tabs are 1-based, so tab 1 is pages[0]. Zero, negative or too-large tabs raise Error with the
// message shown.
const PageInfo& ModelFrame(int modelIndex, int tab) {
    const std::vector<const PageInfo*> pages = ModelPages(EcrModel(modelIndex));
    if (tab < 1 || tab > static_cast<int>(pages.size()))
        throw Error(fmt::sprintf(
            "Error !\r\nTfrmBaseFrameClass in ModelList[%d].Frames[%d] is NIL !", modelIndex, tab));
    return *pages[static_cast<std::size_t>(tab - 1)];
}

// The entry passes itself to its factory, so the page it builds receives its own PageInfo.
std::unique_ptr<TfrmBaseFrame> CreatePage(const PageInfo& page, TPageHost& host) {
    return page.Create(host, page);
}

} // namespace tillora
