/*
 * Runs a call on the host object's thread: directly when already there, otherwise through a
 * blocking queued invocation that waits for it and rethrows any exception it raised.
 */
#include "tool/gui/GuiOperationHost.h"

#include <QThread>

#include <exception>

namespace tillora {

void TGuiOperationHost::RunOnHostThread(const std::function<void()>& call) {
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        this,
        [&call, &error] {
            try {
                call();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

} // namespace tillora
