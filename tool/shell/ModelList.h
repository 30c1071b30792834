#pragma once
// The ECR models the tool knows and the pages each of them is edited with.
// The page classes take their titles and table numbers from kPages, so this
// is the one place where they are written down.
#include <array>
#include <cstddef>
#include <string_view>

namespace tillora {

// Where the window lists a page.
enum class PageGroup { Programming, Settings, Reports };

struct PageInfo {
    std::string_view ClassName; // the page class, e.g. "TfrmFrameCliche"
    std::string_view ShortName; // the name tillora-cli knows the page by
    std::string_view Title;     // PageTitle: the tab caption
    int TableNumber;            // the ECR table the page edits or reports
    PageGroup Group = PageGroup::Programming;
};

inline constexpr std::string_view kIpConfigurationTitle = "IP configuration";

// Every page class, in the tab order of the first model.
inline constexpr std::array<PageInfo, 17> kPages{{
    {"TfrmPLUDatabase_QX_700_PLUS", "items", "Items", 0},
    {"TfrmFrameDepartments_QX_700_Plus", "departments", "Departments", 8},
    {"TfrmFrameStGroup", "stock-groups", "Stock groups", 13},
    {"TfrmTypePayments", "payments", "Payments", 3},
    {"TfrmFrameCliche", "cliche", "Cliche", 6},
    {"TfrmFooter", "footer", "Footer", 7},
    {"TfrmFrameOperators", "operators", "Operators", 2},
    {"TfrmFrameLogo_QX_700_Plus", "logo", "Logo", 70},
    {"TfrmFrameTable2QX700PLUS", "configuration", "Configuration", 1, PageGroup::Settings},
    {"TfrmFrameTable5QX700PLUS", "receipt-format", "Receipt format", 5, PageGroup::Settings},
    {"TfrmFrameIpAddress", "ip", kIpConfigurationTitle, 14, PageGroup::Settings},
    {"TfrmFrameKey_DP01_DP99", "keys", "The key parameters DP01..DP99", 12, PageGroup::Settings},
    {"TfrmFrameReportsStGrp", "groups-report", "Groups report", 50, PageGroup::Reports},
    {"TfrmFrameReportsDepartments", "departments-report", "Departments report", 51,
     PageGroup::Reports},
    {"TfrmFrameReportsOperators", "operator-registers", "Operator registers", 52,
     PageGroup::Reports},
    {"TfrmFrameReportsECRREg", "ecr-registers", "ECR registers", 53, PageGroup::Reports},
    {"TfrmFramePLUDatabaseReport", "items-report", "Items Report", 0, PageGroup::Reports},
}};

inline constexpr std::size_t kMaxFrames = 18;

struct TEcrModel {
    std::string_view ModelName;
    int FramesCount;
    // Tab order; Frames[0] is the first tab, entries from FramesCount on are empty.
    std::array<const PageInfo*, kMaxFrames> Frames;
    int ItemLinesCount;
    int LineWidth; // characters per receipt line
};

namespace detail {
// The second model's tabs are the first model's without the IP configuration.
constexpr bool OnModel(const PageInfo& page, bool withIp) {
    return withIp || page.Title != kIpConfigurationTitle;
}

constexpr int PageCount(bool withIp) {
    int n = 0;
    for (const PageInfo& page : kPages)
        n += OnModel(page, withIp) ? 1 : 0;
    return n;
}

constexpr std::array<const PageInfo*, kMaxFrames> ModelFrames(bool withIp) {
    std::array<const PageInfo*, kMaxFrames> frames{};
    std::size_t n = 0;
    for (const PageInfo& page : kPages)
        if (OnModel(page, withIp))
            frames[n++] = &page;
    return frames;
}
} // namespace detail

// ModelList[0] is model 1: model indexes elsewhere are 1-based.
inline constexpr std::array<TEcrModel, 2> ModelList{{
    {"QX-700 PLUS", 17, detail::ModelFrames(true), 30000, 24},
    {"RT-48 PLUS", 16, detail::ModelFrames(false), 30000, 18},
}};

// 1-based index of the model with exactly this name (case-sensitive), or -1.
int FindModel(std::string_view name);

// The model with the 1-based index; model 1 for an index out of range.
const TEcrModel& EcrModel(int index);

// Tab `tab` (1-based) of model `modelIndex`; throws tillora::Error when the
// model has no page there.
const PageInfo& ModelFrame(int modelIndex, int tab);

const PageInfo* FindPageByShortName(std::string_view shortName);
const PageInfo* FindPageByClassName(std::string_view className);
// The same for a class that must be there; raises tillora::Error otherwise.
const PageInfo& PageInfoByClassName(std::string_view className);

} // namespace tillora
