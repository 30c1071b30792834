#pragma once
// The ECR models the tool knows. Which pages each model is edited with is a
// column of the page catalog (tool/catalog).
#include <array>
#include <string_view>

namespace tillora {

inline constexpr std::size_t kMaxFrames = 18;

struct TEcrModel {
    std::string_view ModelName;
    int FramesCount; // its pages; the catalog checks the number
    int ItemLinesCount;
    int LineWidth; // characters per receipt line
};

// ModelList[0] is model 1: model indexes elsewhere are 1-based.
inline constexpr std::array<TEcrModel, 2> ModelList{{
    {"QX-700 PLUS", 17, 30000, 24},
    {"RT-48 PLUS", 16, 30000, 18},
}};

// 1-based index of the model with exactly this name (case-sensitive), or -1.
int FindModel(std::string_view name);

// The model with the 1-based index; model 1 for an index out of range.
const TEcrModel& EcrModel(int index);

// The 1-based index of a model of ModelList.
int ModelIndex(const TEcrModel& model);

} // namespace tillora
