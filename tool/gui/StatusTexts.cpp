/*
 * Builds the status bar's texts: an elapsed time as m:ss or h:mm:ss, the one-line result of a page
 * command chosen first by how it ended and then by the action's role, and a row count with or
 * without a filter. Captions lose their '&' mnemonic markers before they are shown.
 */
#include "tool/gui/StatusTexts.h"

#include "tool/data/RowsText.h"

#include <fmt/format.h>

namespace tillora {

namespace {

// A caption without its mnemonic ("&Read" is "Read").
std::string Plain(const std::string& caption) {
    std::string plain;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // An '&' is skipped and the character after it kept, so "&&" gives one '&'; an '&' at the
        // very end is kept.
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        plain += caption[i];
    }
    return plain;
}

} // namespace

std::string ElapsedText(std::int64_t milliseconds) {
    // Negative times show as 0:00 and parts of a second are dropped: 3725999 ms is 3725 s, which
    // is "1:02:05".
    const std::int64_t seconds = milliseconds < 0 ? 0 : milliseconds / 1000;
    if (seconds >= 3600)
        return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

std::string CommandResultText(const PageAction& action, const std::string& pageTitle,
                              const CommandEnd& end, int rows, std::int64_t milliseconds,
                              const std::string& server) {
    const std::string took = ElapsedText(milliseconds);
    const std::string caption = Plain(action.Caption);
    switch (end.Ended) {
    case CommandEnd::How::Refused:
        return fmt::format("{}: {}: not run", server, caption);
    case CommandEnd::How::Cancelled:
        return fmt::format("{}: {}: cancelled after {}", server, caption, took);
    case CommandEnd::How::Failed:
        return fmt::format("{}: {}: failed after {}: {}", server, caption, took,
                           end.Error.substr(0, end.Error.find_first_of("\r\n")));
    case CommandEnd::How::Done:
        break;
    }
    // Only a completed command gets here: reads and reports tell how many rows they read, writes
    // how many they wrote, other actions just that they are done.
    switch (action.Role) {
    case ActionRole::ReadAll:
    case ActionRole::Report:
        return fmt::format("{}: Read {} of {}, {}", server,
                           RowsText(static_cast<std::size_t>(rows)), pageTitle, took);
    case ActionRole::WriteAll:
        return fmt::format("{}: Wrote {} of {}, {}", server,
                           RowsText(static_cast<std::size_t>(rows)), pageTitle, took);
    default:
        return fmt::format("{}: {}: done, {}", server, caption, took);
    }
}

std::string RowCountText(int rows, int shown) {
    // Without a filter shown equals rows; RowCountText(327, 12) gives "12 of 327 rows shown".
    if (shown == rows)
        return RowsText(static_cast<std::size_t>(rows));
    return fmt::format("{} of {} shown", shown, RowsText(static_cast<std::size_t>(rows)));
}

} // namespace tillora
