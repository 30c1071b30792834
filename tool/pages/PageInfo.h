#pragma once
// What the tool knows of a page before it is built: its names, its ECR table,
// where the window lists it, which models have it and how a restore treats it.
// The catalog (tool/catalog) holds one PageInfo per page and hands each page
// its own when it builds it.
#include <memory>
#include <string_view>

namespace tillora {

class TfrmBaseFrame;
class TPageHost;
struct PageInfo;

// Where the window lists a page.
enum class PageGroup { Programming, Settings, Reports };

// The group's name in JSON ("programming", "settings", "reports").
constexpr const char* PageGroupName(PageGroup group) {
    switch (group) {
    case PageGroup::Programming:
        return "programming";
    case PageGroup::Settings:
        return "settings";
    case PageGroup::Reports:
        return "reports";
    }
    return "";
}

// The models a page is on, one bit a model (bit 0: model 1).
using ModelSet = unsigned;
inline constexpr ModelSet kModel1 = 1u << 0;
inline constexpr ModelSet kModel2 = 1u << 1;
inline constexpr ModelSet kAllModels = kModel1 | kModel2;

constexpr bool OnModel(ModelSet models, int modelIndex) {
    return modelIndex >= 1 && modelIndex <= 31 && (models & (1u << (modelIndex - 1))) != 0;
}

using PageCreator = std::unique_ptr<TfrmBaseFrame> (*)(TPageHost& host, const PageInfo& info);

// How a backup treats a page it reads and writes whole.
enum class RestoreWhen {
    Always,    // restored with every page
    WhenNamed, // only when the restore names it (it restarts the register)
};

struct PageInfo {
    std::string_view ShortName; // the name tillora-cli knows the page by
    std::string_view Title;     // the page list's caption
    int TableNumber;            // the ECR table the page edits or reports
    PageGroup Group = PageGroup::Programming;
    ModelSet Models = kAllModels;
    // A restore writes pages in rising rank: what other pages name first.
    int RestoreRank = 10;
    RestoreWhen Restore = RestoreWhen::Always;
    PageCreator Create = nullptr;
};

} // namespace tillora
