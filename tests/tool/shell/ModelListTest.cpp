#include "tool/shell/ModelList.h"
#include "tool/data/Error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace tillora;

namespace {

std::vector<std::string> Tabs(int modelIndex) {
    std::vector<std::string> titles;
    const TEcrModel& model = EcrModel(modelIndex);
    for (int tab = 1; tab <= model.FramesCount; ++tab)
        titles.emplace_back(ModelFrame(modelIndex, tab).Title);
    return titles;
}

TEST(ModelList, FindModel) {
    struct Case {
        const char* name;
        int index;
    } cases[] = {
        {"QX-700 PLUS", 1},  {"RT-48 PLUS", 2}, {"qx-700 plus", -1},
        {"RT-48 PLUS ", -1}, {"RT-48", -1},     {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindModel(c.name), c.index) << c.name;
}

TEST(ModelList, Models) {
    ASSERT_EQ(ModelList.size(), 2u);
    EXPECT_EQ(ModelList[0].ModelName, "QX-700 PLUS");
    EXPECT_EQ(ModelList[0].LineWidth, 24);
    EXPECT_EQ(ModelList[0].ItemLinesCount, 30000);
    EXPECT_EQ(ModelList[1].ModelName, "RT-48 PLUS");
    EXPECT_EQ(ModelList[1].LineWidth, 18);
    EXPECT_EQ(ModelList[1].ItemLinesCount, 30000);
    EXPECT_EQ(&EcrModel(0), &ModelList[0]);
    EXPECT_EQ(&EcrModel(3), &ModelList[0]);
}

TEST(ModelList, TabOrder) {
    const std::vector<std::string> qx = {"Items",
                                         "Departments",
                                         "Stock groups",
                                         "Payments",
                                         "Cliche",
                                         "Footer",
                                         "Operators",
                                         "Logo",
                                         "Configuration",
                                         "Receipt format",
                                         "IP configuration",
                                         "The key parameters DP01..DP99",
                                         "Groups report",
                                         "Departments report",
                                         "Operator registers",
                                         "ECR registers",
                                         "Items Report"};
    EXPECT_EQ(Tabs(1), qx);

    std::vector<std::string> rt = qx;
    rt.erase(rt.begin() + 10);
    EXPECT_EQ(Tabs(2), rt);
    EXPECT_EQ(ModelList[1].FramesCount, 16);

    for (const TEcrModel& model : ModelList)
        for (std::size_t i = static_cast<std::size_t>(model.FramesCount); i < kMaxFrames; ++i)
            EXPECT_EQ(model.Frames[i], nullptr);

    EXPECT_EQ(ModelFrame(2, 11).ClassName, "TfrmFrameKey_DP01_DP99");
    try {
        ModelFrame(2, 17);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Error !\r\nTfrmBaseFrameClass in ModelList[2].Frames[17] is NIL !");
    }
}

TEST(ModelList, PagesAndLookups) {
    struct Case {
        const char* shortName;
        const char* className;
        const char* title;
        int table;
    } cases[] = {
        {"items", "TfrmPLUDatabase_QX_700_PLUS", "Items", 0},
        {"departments", "TfrmFrameDepartments_QX_700_Plus", "Departments", 8},
        {"stock-groups", "TfrmFrameStGroup", "Stock groups", 13},
        {"payments", "TfrmTypePayments", "Payments", 3},
        {"cliche", "TfrmFrameCliche", "Cliche", 6},
        {"footer", "TfrmFooter", "Footer", 7},
        {"operators", "TfrmFrameOperators", "Operators", 2},
        {"logo", "TfrmFrameLogo_QX_700_Plus", "Logo", 70},
        {"configuration", "TfrmFrameTable2QX700PLUS", "Configuration", 1},
        {"receipt-format", "TfrmFrameTable5QX700PLUS", "Receipt format", 5},
        {"ip", "TfrmFrameIpAddress", "IP configuration", 14},
        {"keys", "TfrmFrameKey_DP01_DP99", "The key parameters DP01..DP99", 12},
        {"groups-report", "TfrmFrameReportsStGrp", "Groups report", 50},
        {"departments-report", "TfrmFrameReportsDepartments", "Departments report", 51},
        {"operator-registers", "TfrmFrameReportsOperators", "Operator registers", 52},
        {"ecr-registers", "TfrmFrameReportsECRREg", "ECR registers", 53},
        {"items-report", "TfrmFramePLUDatabaseReport", "Items Report", 0},
    };
    std::set<const PageInfo*> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortName);
        const PageInfo* page = FindPageByShortName(c.shortName);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(FindPageByClassName(c.className), page);
        EXPECT_EQ(page->Title, c.title);
        EXPECT_EQ(page->TableNumber, c.table);
        seen.insert(page);
    }
    EXPECT_EQ(seen.size(), kPages.size());
    EXPECT_EQ(FindPageByShortName("Items"), nullptr);
    EXPECT_EQ(FindPageByShortName(""), nullptr);
    EXPECT_EQ(FindPageByClassName("tfrmframecliche"), nullptr);
}

} // namespace
