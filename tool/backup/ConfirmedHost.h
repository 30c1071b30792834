#pragma once
// The host of pages that run for a command the user confirmed once (a
// restore, a write of the changed rows): their own Yes/No questions are
// answered Yes; progress, settings and everything else are the host's.
#include "tool/pages/PageHost.h"

#include <optional>
#include <string>

namespace tillora {

class TConfirmedHost final : public TPageHost {
public:
    explicit TConfirmedHost(TPageHost& host) : host_(host) {}
    bool AskYesNo(const std::string&) override { return true; }
    int MsgBox(const MsgBoxRequest& request) override {
        return (request.Buttons & 0x0F) == kMbYesNo ? kIdYes : host_.MsgBox(request);
    }
    void RunWithProgress(TEcrCommThread& operation, const std::string& caption) override {
        host_.RunWithProgress(operation, caption);
    }
    Settings& MainSettings() override { return host_.MainSettings(); }
    const ConnectionSettings& Connection() override { return host_.Connection(); }
    std::optional<std::string> ChooseFile(const std::string& title,
                                          const std::string& filter) override {
        return host_.ChooseFile(title, filter);
    }

private:
    TPageHost& host_;
};

} // namespace tillora
