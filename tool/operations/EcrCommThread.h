#pragma once
// Operation threads that talk to the ECR: their command link, the page's rows
// and the frame every table operation shares.
#include "tool/link/EcrCommonCommands.h"
#include "tool/link/EcrPLUDatabaseCommands.h"
#include "tool/operations/ConnectionSettings.h"
#include "tool/operations/SmProgressThread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tillora {

class TEcrInLineThread : public TSmProgressThread {
public:
    TEcrInLineThread() : commands_(std::make_unique<TEcrCommonCommands>()) {}

    // Sets the termination flag and closes the link of Commands and of an
    // attached command object, so that a waiting receive fails at once.
    void Cancel() override;

    TEcrCommonCommands& Commands() { return *commands_; }

protected:
    // While it lives, Cancel reaches `link` too (a command object of the
    // operation's own); one cancelled before it was attached is closed at once.
    class AttachedLink {
    public:
        AttachedLink(TEcrInLineThread& thread, TKasgatRPRCommands& link);
        AttachedLink(const AttachedLink&) = delete;
        AttachedLink& operator=(const AttachedLink&) = delete;
        ~AttachedLink();

    private:
        TEcrInLineThread& thread_;
    };

private:
    std::unique_ptr<TEcrCommonCommands> commands_;
    std::mutex linksMutex_;
    TKasgatRPRCommands* attached_ = nullptr;
};

class TEcrCommThread : public TEcrInLineThread {
public:
    explicit TEcrCommThread(const ConnectionSettings& settings) : settings_(settings) {}

    std::int64_t Row = 0;                     // the row being read
    std::int32_t TableNumber = 0;             // the page's ECR table
    std::string PageName;                     // the page's title (UTF-8), for the progress window
    std::vector<std::string>* Rows = nullptr; // the page's row list, not owned
    std::function<void()> OnDone;             // the page's OperationDone
    // After a cancel: what reached the ECR, as a cut write says it (UTF-8);
    // empty when the operation has nothing to tell.
    std::string CancelAccount;

protected:
    const ConnectionSettings& Settings() const { return settings_; }

    // Opens the link on `link`, runs `transfer`, closes the link with the
    // settings read again and calls OnDone through the host. The link is closed
    // whatever the transfer did; an error of closing it, or of OnDone, replaces
    // the transfer's. OnDone is not called when opening or closing failed, nor
    // after a cancel.
    void RunOnLink(TKasgatRPRCommands& link, const std::function<void()>& transfer);
    // The same on a PLU command object of the operation's own.
    void RunOnOwnLink(const std::function<void(TEcrPluDatabaseCommands&)>& transfer);

private:
    const ConnectionSettings& settings_;
};

// An operation class: pages pass one to RunOperation, which creates the
// operation from it, e.g. OperationClassOf<TReadAllRecInTable>.
using OperationClass = std::unique_ptr<TEcrCommThread> (*)(const ConnectionSettings&);

template <class Operation>
std::unique_ptr<TEcrCommThread> CreateOperation(const ConnectionSettings& settings) {
    return std::make_unique<Operation>(settings);
}

template <class Operation>
inline constexpr OperationClass OperationClassOf = &CreateOperation<Operation>;

} // namespace tillora
