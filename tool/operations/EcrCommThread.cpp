#include "tool/operations/EcrCommThread.h"

#include "common/Cp1251.h"

#include <exception>

namespace tillora {

namespace {

// The password as the link carries it: in the ECR's code page.
std::string WirePassword(const ConnectionSettings& settings) {
    std::string password = settings.ServerPassword();
    return cp1251::FromUtf8(password).value_or(password);
}

} // namespace

void TEcrInLineThread::Cancel() {
    // The flag first: a worker woken by the closed link then sees it.
    TSmProgressThread::Cancel();
    std::lock_guard lock(linksMutex_);
    commands_->Abort();
    if (attached_ != nullptr)
        attached_->Abort();
}

TEcrInLineThread::AttachedLink::AttachedLink(TEcrInLineThread& thread, TKasgatRPRCommands& link)
    : thread_(thread) {
    std::lock_guard lock(thread_.linksMutex_);
    thread_.attached_ = &link;
    if (thread_.Terminated())
        link.Abort();
}

TEcrInLineThread::AttachedLink::~AttachedLink() {
    std::lock_guard lock(thread_.linksMutex_);
    thread_.attached_ = nullptr;
}

namespace {

bool IsTimedOut(const std::exception_ptr& error) {
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const EBlockSockException& e) {
        return e.ErrorCode() == EBlockSockException::kTimedOut;
    } catch (...) {
        return false;
    }
}

} // namespace

void TEcrCommThread::RunOnLink(TKasgatRPRCommands& link, const std::function<void()>& transfer) {
    link.Client().SetTimeout(settings_.LinkTimeout());
    link.CopRequest(settings_.ServerIP(), settings_.ServerPort(), WirePassword(settings_),
                    settings_.EcrLogNo());
    std::exception_ptr transferError;
    try {
        transfer();
    } catch (...) {
        transferError = std::current_exception();
    }
    try {
        link.CopDisc(settings_.EcrLogNo(), WirePassword(settings_));
    } catch (...) {
        // A failed release replaces the transfer's error, but for a link its
        // deadline closed: that error names the server and the wait.
        if (IsTimedOut(transferError))
            std::rethrow_exception(transferError);
        throw;
    }
    if (OnDone && !Terminated())
        Host().RunOnHostThread(OnDone);
    if (transferError)
        std::rethrow_exception(transferError);
}

void TEcrCommThread::RunOnOwnLink(const std::function<void(TEcrPluDatabaseCommands&)>& transfer) {
    TEcrPluDatabaseCommands link;
    AttachedLink attached(*this, link);
    RunOnLink(link, [&] { transfer(link); });
}

} // namespace tillora
