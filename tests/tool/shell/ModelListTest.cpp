/*
 * These tests cover the register model catalog and its page catalog. FindModel gives 1 or 2 for an
 * exact, case-sensitive name and -1 for anything else, while ModelList itself is indexed from 0.
 * Each model lists its pages as tabs numbered from 1 up to FramesCount. Every page is found by its
 * short name, never by its title, together with its table number, restore rank and factory.
 */
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace tillora;

namespace {

// Tabs are numbered from 1 up to FramesCount.
std::vector<std::string> Tabs(int modelIndex) {
    std::vector<std::string> titles;
    const TEcrModel& model = EcrModel(modelIndex);
    for (int tab = 1; tab <= model.FramesCount; ++tab)
        titles.emplace_back(ModelFrame(modelIndex, tab).Title);
    return titles;
}

// Names must match exactly: another letter case, a trailing space or a shortened name all give -1.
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
    // An index of 0 and an index of 3 both give the first model.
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
    // The second model has the first one's tabs without the eleventh, IP configuration, which
    // leaves 16.
    rt.erase(rt.begin() + 10);
    EXPECT_EQ(Tabs(2), rt);
    EXPECT_EQ(ModelList[1].FramesCount, 16);

    for (const TEcrModel& model : ModelList)
        EXPECT_EQ(ModelPages(model).size(), static_cast<std::size_t>(model.FramesCount));

    // Because that tab is removed, tab 11 of the second model is the keys page, and tab 17 is past
    // its end and throws.
    EXPECT_EQ(ModelFrame(2, 11).ShortName, "keys");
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
        const char* title;
        int table;
        int restoreRank;
    } cases[] = {
        {"items", "Items", 0, 2},
        {"departments", "Departments", 8, 0},
        {"stock-groups", "Stock groups", 13, 1},
        {"payments", "Payments", 3, 10},
        {"cliche", "Cliche", 6, 10},
        {"footer", "Footer", 7, 10},
        {"operators", "Operators", 2, 10},
        {"logo", "Logo", 70, 10},
        {"configuration", "Configuration", 1, 10},
        {"receipt-format", "Receipt format", 5, 10},
        {"ip", "IP configuration", 14, 100},
        {"keys", "The key parameters DP01..DP99", 12, 10},
        {"groups-report", "Groups report", 50, 10},
        {"departments-report", "Departments report", 51, 10},
        {"operator-registers", "Operator registers", 52, 10},
        {"ecr-registers", "ECR registers", 53, 10},
        {"items-report", "Items Report", 0, 10},
    };
    // The set counts distinct pages, so matching the size of AllPages shows that the cases cover
    // each page once.
    std::set<const PageInfo*> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortName);
        const PageInfo* page = FindPage(c.shortName);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(&PageNamed(c.shortName), page);
        EXPECT_EQ(page->Title, c.title);
        EXPECT_EQ(page->TableNumber, c.table);
        EXPECT_EQ(page->RestoreRank, c.restoreRank);
        // Only the IP settings, which restart the register, wait to be named.
        EXPECT_EQ(page->Restore == RestoreWhen::WhenNamed, page->ShortName == "ip");
        EXPECT_NE(page->Create, nullptr);
        seen.insert(page);
    }
    EXPECT_EQ(seen.size(), AllPages().size());
    // FindPage returns null for a title or an empty name, while PageNamed throws Error for the
    // same kind of miss.
    EXPECT_EQ(FindPage("Items"), nullptr);
    EXPECT_EQ(FindPage(""), nullptr);
    EXPECT_THROW(PageNamed("Cliche"), Error);
}

} // namespace
