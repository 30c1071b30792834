#include "tool/cli/CliHost.h"

#include "tool/operations/EcrCommThread.h"

#include <fmt/format.h>

namespace tillora {

namespace {

constexpr const char* kClearLine = "\r\x1b[K";

} // namespace

std::string ForTerminal(std::string text) {
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    // Texts from the server or a file may carry control characters: a
    // message never moves the cursor or recolours the terminal.
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            shown += fmt::format("\\x{:02X}", c);
        } else if (c1) {
            shown += fmt::format("\\u{:04X}", static_cast<unsigned char>(text[++i]));
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

TCliHost::TCliHost(const Settings& settings, bool answerYes, std::ostream& err, bool progress)
    : settings_(settings), answerYes_(answerYes), err_(err), progress_(progress) {}

bool TCliHost::AskYesNo(const std::string& text) {
    if (answerYes_)
        return true;
    Refuse(text);
    return false;
}

int TCliHost::MsgBox(const MsgBoxRequest& request) {
    if ((request.Buttons & 0x0F) == kMbYesNo)
        return AskYesNo(request.Text) ? kIdYes : kIdNo;
    err_ << ForTerminal(request.Text) << '\n';
    return kIdOk;
}

void TCliHost::Refuse(const std::string& text) {
    refused_ = true;
    err_ << ForTerminal(text) << "\nRefused: run with --yes to answer Yes." << std::endl;
}

void TCliHost::RunWithProgress(TEcrCommThread& operation, const std::string& caption) {
    operation.SetHost(DirectHost());
    bool shown = false;
    if (progress_) {
        // Runs on the operation's thread while this one waits for it.
        operation.OnProgress = [this, &caption, &shown](TSmProgressThread&,
                                                        const std::string& status) {
            err_ << kClearLine << caption << ": " << status << std::flush;
            shown = true;
        };
    }
    struct ClearLine {
        std::ostream& err;
        const bool& shown;
        ~ClearLine() {
            if (shown)
                err << kClearLine << std::flush;
        }
    } clear{err_, shown};
    RunToEnd(operation);
}

std::optional<std::string> TCliHost::ChooseFile(const std::string& /*title*/,
                                                const std::string& /*filter*/) {
    return std::nullopt;
}

} // namespace tillora
