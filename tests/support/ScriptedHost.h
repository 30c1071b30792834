#pragma once
// A page host for tests: answers questions from a script (Yes when it runs
// out), records questions and progress captions, and runs operations in place
// or through a replacement.
#include "tool/operations/EcrCommThread.h"
#include "tool/pages/PageHost.h"
#include "tool/shell/Settings.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tillora::test {

class ScriptedHost final : public TPageHost {
public:
    std::deque<bool> Answers;
    std::vector<std::string> Questions;
    std::vector<std::string> Captions;
    // Replaces running the operation when set.
    std::function<void(TEcrCommThread&)> Run;
    Settings Values;

    bool AskYesNo(const std::string& text) override {
        Questions.push_back(text);
        if (Answers.empty())
            return true;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    int MsgBox(const MsgBoxRequest& request) override {
        return AskYesNo(request.Text) ? kIdYes : kIdNo;
    }
    void RunWithProgress(TEcrCommThread& operation, const std::string& caption) override {
        Captions.push_back(caption);
        if (Run) {
            Run(operation);
            return;
        }
        operation.SetHost(DirectHost());
        RunToEnd(operation);
    }
    Settings& MainSettings() override { return Values; }
    const ConnectionSettings& Connection() override { return connection_; }
    // The next of Files; nothing when it runs out.
    std::optional<std::string> ChooseFile(const std::string&, const std::string&) override {
        if (Files.empty())
            return std::nullopt;
        std::string file = Files.front();
        Files.pop_front();
        return file;
    }
    void StorePageSetting(SettingId id, int value) override {
        TPageHost::StorePageSetting(id, value);
        Stored.emplace_back(id, value);
    }

    std::deque<std::string> Files;
    std::vector<std::pair<SettingId, int>> Stored;

private:
    ConnectionSettingsOf<Settings> connection_{Values};
};

} // namespace tillora::test
