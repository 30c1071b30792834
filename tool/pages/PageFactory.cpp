/*
 * Maps the name of each page class that has been built to a function that constructs that page for
 * a host. CreatePage and PageAvailable both answer from that one table. Both look up the
 * PageInfo's ClassName in kBuiltPages by exact string comparison. A page that kPages lists but
 * that is absent here gives no page and reports unavailable instead of failing.
 */
#include "tool/pages/PageFactory.h"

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

#include <string_view>

namespace tillora {

namespace {

using PageCreator = std::unique_ptr<TfrmBaseFrame> (*)(TPageHost&);

// There is one instantiation per page class. Each Page must be constructible from a TPageHost
// alone, and it is returned as its base so that every entry fits PageCreator.
template <class Page> std::unique_ptr<TfrmBaseFrame> Create(TPageHost& host) {
    return std::make_unique<Page>(host);
}

// A row of kBuiltPages: the class name as kPages spells it, and the creator for that class.
struct BuiltPage {
    std::string_view ClassName;
    PageCreator Create;
};

// The page classes built so far, by their names in kPages.
constexpr BuiltPage kBuiltPages[] = {
    {"TfrmPLUDatabase_QX_700_PLUS", &Create<TfrmPLUDatabase_QX_700_PLUS>},
    {"TfrmFrameCliche", &Create<TfrmFrameCliche>},
    {"TfrmFooter", &Create<TfrmFooter>},
    {"TfrmFrameDepartments_QX_700_Plus", &Create<TfrmFrameDepartments_QX_700_Plus>},
    {"TfrmFrameStGroup", &Create<TfrmFrameStGroup>},
    {"TfrmTypePayments", &Create<TfrmTypePayments>},
    {"TfrmFrameOperators", &Create<TfrmFrameOperators>},
    {"TfrmFrameKey_DP01_DP99", &Create<TfrmFrameKey_DP01_DP99>},
    {"TfrmFrameTable2QX700PLUS", &Create<TfrmFrameTable2QX700PLUS>},
    {"TfrmFrameTable5QX700PLUS", &Create<TfrmFrameTable5QX700PLUS>},
    {"TfrmFrameIpAddress", &Create<TfrmFrameIpAddress>},
    {"TfrmFrameReportsStGrp", &Create<TfrmFrameReportsStGrp>},
    {"TfrmFrameReportsDepartments", &Create<TfrmFrameReportsDepartments>},
    {"TfrmFrameReportsOperators", &Create<TfrmFrameReportsOperators>},
    {"TfrmFrameReportsECRREg", &Create<TfrmFrameReportsECRREg>},
    {"TfrmFramePLUDatabaseReport", &Create<TfrmFramePLUDatabaseReport>},
    {"TfrmFrameLogo_QX_700_Plus", &Create<TfrmFrameLogo_QX_700_Plus>},
};

// A linear search through kBuiltPages in which the first entry whose name matches wins; a name
// that is not listed gives null.
PageCreator CreatorOf(const PageInfo& page) {
    for (const BuiltPage& built : kBuiltPages)
        if (built.ClassName == page.ClassName)
            return built.Create;
    return nullptr;
}

} // namespace

// A class without a creator gives a null page, not an exception.
std::unique_ptr<TfrmBaseFrame> CreatePage(const PageInfo& page, TPageHost& host) {
    const PageCreator create = CreatorOf(page);
    return create ? create(host) : nullptr;
}

bool PageAvailable(const PageInfo& page) {
    return CreatorOf(page) != nullptr;
}

} // namespace tillora
