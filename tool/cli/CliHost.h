#pragma once
// The pages' host for tillora-cli: no windows. Questions are answered by the
// --yes option or refused, operations run on a thread of their own while the
// caller waits, and their status texts make a progress line on a terminal.
#include "tool/operations/ProgressMeter.h"
#include "tool/pages/PageHost.h"
#include "tool/shell/Settings.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

namespace tillora {

// The terminal's progress line of one operation: its caption and status,
// the rows done, rows per second and, when the total is known, the time left.
// One status text is one row; the line is drawn at most ten times a second.
class ProgressLine {
public:
    using Clock = TProgressMeter::Clock;
    static constexpr Clock::duration kInterval = std::chrono::milliseconds(100);

    // `total` 0: not known.
    ProgressLine(std::string caption, std::size_t total, Clock::time_point start);

    // Counts one row; the text to draw, or nothing when the line was drawn
    // less than kInterval ago (the last row is always drawn).
    std::optional<std::string> Step(const std::string& status, Clock::time_point now);
    std::string Text(const std::string& status, Clock::time_point now) const;

private:
    std::string caption_;
    TProgressMeter meter_;
    bool shown_ = false;
    Clock::time_point lastShown_;
};

class TCliHost final : public TPageHost {
public:
    // `settings` are this run's: the settings file's values with the command
    // line's on top. `progress`: whether `err` is a terminal that shows a
    // progress line.
    TCliHost(const Settings& settings, bool answerYes, std::ostream& err, bool progress);

    bool AskYesNo(const std::string& text) override;
    int MsgBox(const MsgBoxRequest& request) override;
    void RunWithProgress(TEcrCommThread& operation, const std::string& caption) override;
    Settings& MainSettings() override { return settings_; }
    const ConnectionSettings& Connection() override { return connection_; }
    std::optional<std::string> ChooseFile(const std::string& title,
                                          const std::string& filter) override;

    // The rows read, written or deleted by the operations that ended well.
    std::size_t RowsMoved() const { return rowsMoved_; }

private:
    void Refuse(const std::string& text);

    Settings settings_;
    ConnectionSettingsOf<Settings> connection_{settings_};
    bool answerYes_;
    std::ostream& err_;
    bool progress_;
    std::size_t rowsMoved_ = 0;
};

} // namespace tillora
