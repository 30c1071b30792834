#pragma once
// The pages' host for a job of the API: the request is the user's decision,
// so every question is answered Yes; other messages are kept as the job's
// notes; operations run to their end on the job's thread, their rows counted
// into the job's progress.
#include "tool/api/Job.h"
#include "tool/pages/PageHost.h"
#include "tool/shell/Settings.h"

#include <string>
#include <vector>

namespace tillora {

class ApiHost final : public TPageHost {
public:
    explicit ApiHost(const Settings& settings);
    // The job whose progress the operations count; before it, none runs.
    void Attach(JobProgress& progress) { progress_ = &progress; }

    bool AskYesNo(const std::string& text) override;
    int MsgBox(const MsgBoxRequest& request) override;
    void RunWithProgress(TEcrCommThread& operation, const std::string& caption) override;
    Settings& MainSettings() override { return settings_; }
    const ConnectionSettings& Connection() override { return connection_; }
    std::optional<std::string> ChooseFile(const std::string& title,
                                          const std::string& filter) override;

    // While on, the register's answers of each operation are kept (Answers()).
    void KeepAnswers(bool on) { keepAnswers_ = on; }
    const std::vector<std::string>& Answers() const { return answers_; }

    // The messages the pages showed (UTF-8), in order, and the job's own.
    void Note(std::string text) { notes_.push_back(std::move(text)); }
    const std::vector<std::string>& Notes() const { return notes_; }

private:
    Settings settings_;
    ConnectionSettingsOf<Settings> connection_{settings_};
    JobProgress* progress_ = nullptr;
    std::vector<std::string> notes_;
    bool keepAnswers_ = false;
    std::vector<std::string> answers_;
};

} // namespace tillora
