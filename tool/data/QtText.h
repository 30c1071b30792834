#pragma once
// UTF-8 texts of ours (messages, names, paths) as Qt strings. Data texts are
// Windows-1251: convert them with cp1251::ToUtf8 first.
#include <QString>

#include <string_view>

namespace tillora {

inline QString Qs(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace tillora
