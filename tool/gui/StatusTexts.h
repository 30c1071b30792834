#pragma once
// The status bar's words: where the last page command went, how it ended and
// how long it took, and how many rows the page holds and shows.
#include "tool/gui/PageView.h"
#include "tool/pages/PageDescription.h"

#include <cstdint>
#include <string>

namespace tillora {

// "0:09", "12:30", "1:02:03" for a time in milliseconds (whole seconds).
std::string ElapsedText(std::int64_t milliseconds);

// What the last command of a page did, where: "127.0.0.1:4999: Read 327 rows
// of Items, 0:09"; a cancelled or failed command says so, with the first
// line of its error.
std::string CommandResultText(const PageAction& action, const std::string& pageTitle,
                              const CommandEnd& end, int rows, std::int64_t milliseconds,
                              const std::string& server);

// "327 rows", "1 row", or with a filter "12 of 327 rows shown".
std::string RowCountText(int rows, int shown);

} // namespace tillora
