#pragma once
// What a page needs from its surroundings. The GUI implements it with Qt
// dialogs and the progress window; tillora-cli and the tests without widgets.
#include "tool/data/Error.h"
#include "tool/operations/ConnectionSettings.h"
#include "tool/shell/MsgBox.h"
#include "tool/shell/Settings.h"

#include <optional>
#include <string>

namespace tillora {

class TEcrCommThread;
class TfrmBaseFrame;

class TPageHost {
public:
    virtual ~TPageHost() = default;

    // A warning box with Yes and No; true only for Yes. The text is UTF-8.
    virtual bool AskYesNo(const std::string& text) = 0;
    // Any other message box (the shell's kinds and buttons); returns the code
    // of the pressed button (kIdYes, kIdOk, ...).
    virtual int MsgBox(const MsgBoxRequest& request) = 0;

    // Runs an operation under the progress window (or its equivalent) and
    // returns once it has ended. Raises the error the operation ended with as a
    // tillora::Error; a cancelled operation returns normally and reports nothing.
    // The operation's status texts and its OnDone reach the host's thread
    // before the operation goes on.
    virtual void RunWithProgress(TEcrCommThread& operation, const std::string& caption) = 0;

    // The main window's settings: connection, ECR logical number, DecPoint,
    // logo settings. Operations read the connection through Connection().
    virtual Settings& MainSettings() = 0;
    virtual const ConnectionSettings& Connection() = 0;

    // A setting of a page's own (the logo page's MaxBlackChar): kept in the
    // main settings and, where the host has a settings file, written back to
    // it at once.
    virtual void StorePageSetting(SettingId id, int value) {
        if (id != SettingId::MaxBlackChar)
            throw Error("Not a page setting: " + std::string(SettingKeyOf(id).Key));
        MainSettings().MaxBlackChar = value;
    }

    // What a read of the whole of `page` would drop that is not in the
    // register (rows changed and not yet written), as words to add to the
    // read's question; empty when it drops nothing, or where the host keeps
    // no account of it.
    virtual std::string ReadDropsNote(const TfrmBaseFrame& /*page*/) { return {}; }

    // A file chosen by the user (the logo page's picture); nothing when cancelled.
    virtual std::optional<std::string> ChooseFile(const std::string& title,
                                                  const std::string& filter) = 0;
};

} // namespace tillora
