#include "tool/shell/ModelList.h"

#include "tool/data/Error.h"

#include <fmt/printf.h>

namespace tillora {

static_assert(ModelList[0].FramesCount == detail::PageCount(true) &&
                  ModelList[1].FramesCount == detail::PageCount(false),
              "FramesCount must match the pages of each model");

int FindModel(std::string_view name) {
    for (std::size_t i = 0; i < ModelList.size(); ++i)
        if (ModelList[i].ModelName == name)
            return static_cast<int>(i) + 1;
    return -1;
}

const TEcrModel& EcrModel(int index) {
    if (index < 1 || index > static_cast<int>(ModelList.size()))
        index = 1;
    return ModelList[static_cast<std::size_t>(index - 1)];
}

const PageInfo& ModelFrame(int modelIndex, int tab) {
    const TEcrModel& model = EcrModel(modelIndex);
    if (tab < 1 || tab > model.FramesCount ||
        model.Frames[static_cast<std::size_t>(tab - 1)] == nullptr)
        throw Error(fmt::sprintf(
            "Error !\r\nTfrmBaseFrameClass in ModelList[%d].Frames[%d] is NIL !", modelIndex, tab));
    return *model.Frames[static_cast<std::size_t>(tab - 1)];
}

const PageInfo* FindPageByShortName(std::string_view shortName) {
    for (const PageInfo& page : kPages)
        if (page.ShortName == shortName)
            return &page;
    return nullptr;
}

const PageInfo* FindPageByClassName(std::string_view className) {
    for (const PageInfo& page : kPages)
        if (page.ClassName == className)
            return &page;
    return nullptr;
}

const PageInfo& PageInfoByClassName(std::string_view className) {
    const PageInfo* info = FindPageByClassName(className);
    if (info == nullptr)
        throw Error("No page class " + std::string(className));
    return *info;
}

} // namespace tillora
