/*
 * Looks up ECR models in ModelList by 1-based index or by name.
 */
#include "tool/shell/ModelList.h"

namespace tillora {

int FindModel(std::string_view name) {
    for (std::size_t i = 0; i < ModelList.size(); ++i)
        if (ModelList[i].ModelName == name)
            return static_cast<int>(i) + 1;
    return -1;
}

const TEcrModel& EcrModel(int index) {
    // An index outside 1..size, such as 0, gives the first model.
    if (index < 1 || index > static_cast<int>(ModelList.size()))
        index = 1;
    return ModelList[static_cast<std::size_t>(index - 1)];
}

int ModelIndex(const TEcrModel& model) {
    const int index = FindModel(model.ModelName);
    // An unknown name also maps to index 1.
    return index < 0 ? 1 : index;
}

} // namespace tillora
