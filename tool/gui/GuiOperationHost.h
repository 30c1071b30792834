#pragma once
// Runs an operation's status display and completion on the GUI thread: the
// worker hands the call over and waits until it has run, and whatever the call
// raised is raised again in the worker.
#include "tool/operations/SmProgressThread.h"

#include <QObject>

namespace tillora {

class TGuiOperationHost final : public QObject, public TOperationHost {
    Q_OBJECT
public:
    // Lives on the thread that creates it (the GUI thread).
    explicit TGuiOperationHost(QObject* parent = nullptr) : QObject(parent) {}

    void RunOnHostThread(const std::function<void()>& call) override;
};

} // namespace tillora
