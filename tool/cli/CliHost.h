#pragma once
// The pages' host for tillora-cli: no windows. Questions are answered by the
// --yes option or refused, operations run on a thread of their own while the
// caller waits, and their status texts make a progress line on a terminal.
#include "tool/pages/PageHost.h"
#include "tool/shell/Settings.h"

#include <ostream>

namespace tillora {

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

    // Whether a question was asked and, without --yes, refused.
    bool QuestionRefused() const { return refused_; }

private:
    void Refuse(const std::string& text);

    Settings settings_;
    ConnectionSettingsOf<Settings> connection_{settings_};
    bool answerYes_;
    std::ostream& err_;
    bool progress_;
    bool refused_ = false;
};

// A message for the terminal: the string table's CR LF line ends as LF.
std::string ForTerminal(std::string text);

} // namespace tillora
