#pragma once
// A page class's entry of kPages, found at compile time by the class name, so
// that each page takes its title and table number from the one list.
#include "tool/shell/ModelList.h"

#include <string_view>

namespace tillora {

consteval const PageInfo& PageInfoOf(std::string_view className) {
    for (const PageInfo& page : kPages)
        if (page.ClassName == className)
            return page;
    throw "no such page class in kPages";
}

} // namespace tillora
